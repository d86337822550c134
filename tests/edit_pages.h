#pragma once

// The game folder and the page edits of the tests of EDIT: its command with an editor in this
// process (edit_test.cpp), and the operator's editor as the system runs it (edit_posix_test.cpp).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/records.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {

inline constexpr char kNoChanges[] = "\r\nNo Changes Made, Nothing Changed.\r\n";
inline constexpr char kEditAgain[] = "\r\n\r\nEdit Again [Y]es / [N]o\r\n";
inline constexpr char kEditAborted[] = "\r\nEdit Aborted, Nothing Changed.\r\n";
inline constexpr char kUpdated[] = "Record Has Been Updated.";

// Page edits, in the editors' language: steps joined by ",", a step's parts joined by ":", "_"
// in a text standing for a blank. "set:<line>:<column>:<text>" writes the text over the line
// from that column. These change a field of each page to a value that fits.
inline constexpr char kUserWins[] = "set:12:33:42_____";
inline constexpr char kChampionScore[] = "set:11:31:777_______";
inline constexpr char kTopTenScore[] = "set:15:55:12.5______";

inline ChampionRecord MakeChampions() {
  ChampionRecord record;
  record.SetAllTimeChampionName("ANNA BROWN");
  record.SetAllTimeChampionScore(912);
  record.SetLastMonthChampionName("JOHN SMITH");
  record.SetLastMonthChampionScore(640);
  for (int day = 1; day <= kDays; ++day) {
    record.SetDailyChampionRecordNumber(day, static_cast<int16_t>(day % 3 + 1));
    record.SetDailyChampionName(day, day % 2 == 0 ? "JOHN SMITH" : "MARY JONES");
    record.SetDailyChampionScore(day, static_cast<int16_t>(100 + day));
  }
  record.bytes()[0] = 0x5A;  // ReservedHead, which no page shows
  record.bytes()[1160] = 0xA5;
  return record;
}

inline std::vector<TopTenEntry> MakeTopTen() {
  std::vector<TopTenEntry> entries(kTopTenRanks);
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    TopTenEntry& entry = entries[static_cast<size_t>(rank - 1)];
    entry.SetFullName("PLAYER " + std::to_string(rank));
    entry.SetScore(int64_t{10000} * (1000 - 50 * rank) + 2500);
  }
  return entries;
}

// A player whose record also holds bytes that no page shows (ReservedWord, the day-0 score),
// which an import of the same player keeps.
inline UserRecord MakePlayer(const std::string& name, int seed) {
  UserRecord user = MakeUser(name, seed);
  user.bytes()[102] = 0x77;
  user.SetDailyScore(0, 1234);
  return user;
}

// The game folder the tests start from.
inline std::map<std::string, std::string> GameFiles() {
  return {
      {"KARVELON.DAT",
       Bytes(std::vector<UserRecord>{MakePlayer("MARY JONES", 1), MakePlayer("JOHN SMITH", 2),
                                     MakePlayer("ANNA BROWN", 3)})},
      {"KARVELON.CHP", Bytes(std::vector<ChampionRecord>{MakeChampions()})},
      {"KARVELON.TTC", Bytes(MakeTopTen())},
      // An edited page of an earlier export, not imported yet, which EDIT must leave alone.
      {"EXPORT.TXT", "an earlier page\r\n"},
  };
}

inline void WriteFiles(const TempFolder& folder, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) {
    folder.Write(name, bytes);
  }
}

}  // namespace kvmaint::testing
