#pragma once

// Names as players choose them or DOS programs left them, for the tests of how stored text is
// shown into a pipe (stored_text_test.cpp) and on a terminal (stored_text_terminal_test.cpp).

#include <string>
#include <vector>

#include "data/records.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {

inline constexpr char kUtf8Locale[] = "C.UTF-8";

// ESC [ 2 J (clear the screen), a code page letter (0x82, é) and a NUL, as a player may have
// chosen or a DOS program left them.
inline const std::string kHostileName("EVIL\x1b[2J\x82\0X", 11);

inline std::string UserFile(const std::vector<std::string>& names) {
  std::vector<UserRecord> records(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    records[i].SetFullName(names[i]);
  }
  return Bytes(records);
}

}  // namespace kvmaint::testing
