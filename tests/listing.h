/*
 * Builds the text LIST should print and a user file to match; UserFile and ListedName both spell
 * the names "PLAYER n", so change them together.
 */
#pragma once

// What LIST shows, for its tests into a pipe (list_users_test.cpp) and on a terminal
// (list_users_terminal_test.cpp).

#include <string>
#include <vector>

#include "data/records.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {

inline const std::string kHeader =
    Lines({"", "Listing Records In KARVELON.DAT", std::string(31, '-')});
inline const std::string kPause = Lines({"", "Press SPACE BAR To Continue Or ESCape To Abort"});

inline std::string ListedName(int n) {
  std::string name = "PLAYER " + std::to_string(n);
  // Pads to the 30 characters of a name: "PLAYER 7" has 8 and gets 22 spaces. A name over 30 would
  // wrap the unsigned subtraction.
  return name + std::string(30 - name.size(), ' ');
}

inline std::string Row(int n) {
  return Lines(
      {"Record #" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "  " + ListedName(n)});
}

// Both ends are included; a start above the end gives an empty string.
inline std::string Rows(int from, int to) {
  std::string rows;
  for (int n = from; n <= to; ++n) {
    rows += Row(n);
  }
  return rows;
}

inline std::string UserFile(int records) {
  std::vector<UserRecord> users;
  for (int n = 1; n <= records; ++n) {
    users.push_back(MakeUser("PLAYER " + std::to_string(n), n));
  }
  return Bytes(users);
}

}  // namespace kvmaint::testing
