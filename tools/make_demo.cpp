// Makes a sample game folder: a user file of 40 players, yesterday's copy of it, a champion
// file and a top-ten file, with values of the kind a running game holds.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/records.h"

namespace {

using kvmaint::ChampionRecord;
using kvmaint::TopTenEntry;
using kvmaint::UserRecord;

const char* const kFirstNames[] = {"JOHN", "MARY", "PETER", "ANNA", "LUKE", "EMMA", "OSCAR", "IDA"};
const char* const kLastNames[] = {"SMITH", "JONES", "BROWN", "MILLER", "DAVIS"};

// The first name changes with each player and the last name after every eight, so indexes 0 to 39
// give 40 different names and 40 starts again at JOHN SMITH. Index 9 gives MARY JONES.
std::string PlayerName(int i) {
  return std::string(kFirstNames[i % 8]) + " " + kLastNames[(i / 8) % 5];
}

// Every value follows from the index and the day alone, so two calls for one player with different
// last days agree on the scores and hands of the days they share.
UserRecord MakePlayer(int i, int day_of_month) {
  UserRecord user;
  user.SetFullName(PlayerName(i));
  int wins = 0;
  for (int day = 1; day <= day_of_month; ++day) {
    // Between 5 and 24, so always under the 25 hands allowed.
    auto hands = static_cast<int16_t>(5 + (i * 7 + day) % 20);
    user.SetHandsAllowed(day, 25);
    user.SetHandsPlayed(day, hands);
    // Between -150 and 749, so losing days occur too: player 0 on day 1 gets 17 - 150 = -133.
    user.SetDailyScore(day, static_cast<int16_t>((i * 131 + day * 17) % 900 - 150));
    // Only the last day filled in carries the -1 mark.
    user.SetPlayedToday(day, day == day_of_month ? int16_t{-1} : int16_t{0});
    // Every third day counts as a win; 21 days give 7 wins and leave 14 losses.
    wins += (i + day) % 3 == 0;
  }
  user.SetMonthlyWins(static_cast<int16_t>(wins));
  user.SetMonthlyLosses(static_cast<int16_t>(day_of_month - wins));
  user.SetDaysPlayed(static_cast<int16_t>(day_of_month));
  user.SetWinsForMonth(static_cast<int16_t>(wins % 10));
  char date[32];
  std::snprintf(date, sizeof date, "12-%02d-2026", day_of_month);
  user.SetLastPlayDate(date);
  return user;
}

template <typename Record>
void WriteRecords(const std::string& path, const std::vector<Record>& records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const Record& record : records) {
    out.write(reinterpret_cast<const char*>(record.bytes().data()),
              static_cast<std::streamsize>(record.bytes().size()));
  }
  // A failed open or write leaves the stream in a failed state, so one test after the loop covers
  // both.
  if (!out) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvmaint_make_demo FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::error_code ignored;  // a folder that cannot be made fails at its first file
  std::filesystem::create_directories(folder, ignored);
  constexpr int kPlayers = 40;
  std::vector<UserRecord> today;
  std::vector<UserRecord> yesterday;
  for (int i = 0; i < kPlayers; ++i) {
    today.push_back(MakePlayer(i, 21));
    // The same players in the same order, one day shorter.
    yesterday.push_back(MakePlayer(i, 20));
  }
  WriteRecords(folder + "/KARVELON.DAT", today);
  WriteRecords(folder + "/KARVELON.$$$", yesterday);

  ChampionRecord champions;
  champions.SetAllTimeChampionName("MARY JONES");
  champions.SetAllTimeChampionScore(2950);
  champions.SetLastMonthChampionName("PETER BROWN");
  champions.SetLastMonthChampionScore(1870);
  for (int day = 1; day <= 21; ++day) {
    // Record numbers start at 1, player indexes at 0: day 9 gives index 5, stored as record 6 with
    // the name EMMA SMITH.
    int player = (day * 5) % kPlayers;
    champions.SetDailyChampionRecordNumber(day, static_cast<int16_t>(player + 1));
    champions.SetDailyChampionName(day, PlayerName(player));
    champions.SetDailyChampionScore(day, static_cast<int16_t>(600 + (day * 37) % 300));
  }
  WriteRecords(folder + "/KARVELON.CHP", std::vector<ChampionRecord>{champions});

  std::vector<TopTenEntry> top_ten(10);
  for (int rank = 0; rank < 10; ++rank) {
    top_ten[static_cast<size_t>(rank)].SetFullName(PlayerName(rank * 3));
    // Falls by the same step at each rank, from 29500000 to 18388897, so the entries are already
    // in descending order.
    top_ten[static_cast<size_t>(rank)].SetScore(int64_t{29500000} - rank * int64_t{1234567});
  }
  WriteRecords(folder + "/KARVELON.TTC", top_ten);
  return 0;
}
