// Makes a game folder of a chosen number of players for the benchmark: KARVELON.DAT, as
// yesterday's copy an identical KARVELON.$$$, and BACKUP.DAT, which the benchmark puts in place
// as KARVELON.OLD. The values are those of a month under way, some players keen, some idle. The
// kind of folder decides the names:
//   normal    unique, upper case, in no order; the backup is the user file
//   same      every record holds the same name
//   reversed  as normal, but the backup holds the records in reverse order
//   pairs     each name is held by two records one after the other
// The same count and kind always give the same bytes.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/records.h"

namespace {

using kvmaint::UserRecord;

// 32 first names and 32 x 32 surnames give 32,768 distinct names, enough for a full file.
constexpr const char* kFirstNames[] = {
    "JOHN",   "MARY",    "PETER", "ANNA",   "LUKE",   "EMMA",  "OSCAR", "IDA",
    "WALTER", "ROSE",    "HENRY", "JUNE",   "ARTHUR", "CLARA", "FRANK", "EDITH",
    "SAM",    "LOUISE",  "TED",   "MARGOT", "VICTOR", "NELL",  "BORIS", "GRETA",
    "AL",     "BEATRIX", "HUGO",  "ELSA",   "DMITRI", "FIONA", "MAX",   "KATHERINE",
};
constexpr const char* kSurnameStarts[] = {
    "ASH",  "BLACK", "BRIGHT", "CALD", "COLD", "CRAN", "DUN",   "EL",  "FAIR",  "FERN", "GOLD",
    "GRAY", "HAR",   "HOLT",   "KING", "LANG", "LIT",  "MARS",  "MID", "NORTH", "OAK",  "PEM",
    "RAD",  "RED",   "ROCK",   "SAND", "SHER", "STAN", "THORN", "WAL", "WEST",  "WIN",
};
constexpr const char* kSurnameEnds[] = {
    "BERG", "BOURNE", "BROOK", "BURY",  "BY",   "COMBE", "COTT", "DALE", "DEN",   "FIELD", "FORD",
    "GATE", "HAM",    "HILL",  "HURST", "LAND", "LEY",   "MAN",  "MORE", "NER",   "RIDGE", "SBY",
    "SON",  "STEAD",  "STON",  "TON",   "WARD", "WELL",  "WICK", "WOOD", "WORTH", "WYN",
};
constexpr int kNames = 32 * 32 * 32;
constexpr int kToday = 21;  // the day of the month the folder is taken on

std::string NameNumber(int i) {
  return std::string(kFirstNames[i % 32]) + " " + kSurnameStarts[(i / 32) % 32] +
         kSurnameEnds[i / 1024];
}

int Between(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

UserRecord MakePlayer(const std::string& name, std::mt19937& random) {
  UserRecord user;
  user.SetFullName(name);
  // How often this player comes: most now and then, a few every day, some not this month.
  const int keenness = Between(random, 0, 99);
  const int chance = keenness < 15 ? 0 : keenness < 85 ? Between(random, 10, 70) : 95;
  const auto allowed = static_cast<int16_t>(keenness >= 95 ? 50 : 25);
  int days = 0;
  int wins = 0;
  int last_day = 0;
  for (int day = 1; day <= kToday; ++day) {
    user.SetHandsAllowed(day, allowed);
    if (Between(random, 1, 100) > chance) {
      continue;
    }
    const int hands = Between(random, 1, allowed);
    user.SetHandsPlayed(day, static_cast<int16_t>(hands));
    user.SetDailyScore(day, static_cast<int16_t>(Between(random, -40, 120) * hands / 4));
    user.SetPlayedToday(day, day == kToday ? int16_t{-1} : int16_t{0});
    ++days;
    wins += Between(random, 0, 2) == 0;
    last_day = day;
  }
  user.SetMonthlyWins(static_cast<int16_t>(wins));
  user.SetMonthlyLosses(static_cast<int16_t>(days - wins));
  user.SetDaysPlayed(static_cast<int16_t>(days));
  user.SetWinsForMonth(static_cast<int16_t>(std::min(wins, 9)));
  user.SetExtraDaysPlayedToday(static_cast<int16_t>(keenness >= 97 ? 1 : 0));
  char date[32];
  if (last_day > 0) {
    std::snprintf(date, sizeof date, "12-%02d-2026", last_day);
  } else {
    std::snprintf(date, sizeof date, "%02d-%02d-2026", Between(random, 1, 11),
                  Between(random, 1, 28));
  }
  user.SetLastPlayDate(date);
  return user;
}

void WriteFile(const std::string& path, const std::vector<UserRecord>& players) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const UserRecord& player : players) {
    out.write(reinterpret_cast<const char*>(player.bytes().data()),
              static_cast<std::streamsize>(player.bytes().size()));
  }
  out.close();
  if (!out) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc >= 3 ? std::atoi(argv[2]) : 0;
  const std::string kind = argc == 4 ? argv[3] : "normal";
  if (argc < 3 || argc > 4 || count < 1 || count > kNames - 1 ||
      (kind != "normal" && kind != "same" && kind != "reversed" && kind != "pairs")) {
    std::fprintf(stderr,
                 "usage: make_folder FOLDER PLAYERS (1 to %d) [normal|same|reversed|pairs]\n",
                 kNames - 1);
    return 2;
  }
  const std::string folder = argv[1];
  ::mkdir(folder.c_str(), 0777);
  std::mt19937 random(20261221);
  // Players join in no order of name.
  std::vector<int> order(kNames);
  for (int i = 0; i < kNames; ++i) {
    order[static_cast<size_t>(i)] = i;
  }
  std::shuffle(order.begin(), order.end(), random);
  std::vector<UserRecord> players;
  for (int i = 0; i < count; ++i) {
    const int name = kind == "same" ? 0 : kind == "pairs" ? i / 2 : i;
    players.push_back(MakePlayer(NameNumber(order[static_cast<size_t>(name)]), random));
  }
  WriteFile(folder + "/KARVELON.DAT", players);
  WriteFile(folder + "/KARVELON.$$$", players);
  if (kind == "reversed") {
    std::reverse(players.begin(), players.end());
  }
  WriteFile(folder + "/BACKUP.DAT", players);
  return 0;
}
