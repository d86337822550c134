/*
 * Runs the tool inside the test process and supplies the data and checks around such runs.
 * RunInProcess puts a fault-injecting file system over the real folder and a fake console in place
 * of the terminal, then gathers status, output and operation log into one result. The probes at
 * the top find out what the machine supports, and the builders at the end make records whose
 * values follow from a seed.
 */
#include "support/run.h"

#include <clocale>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "entry/entry.h"
#include "entry/texts.h"
#include "platform/failure.h"
#include "support/fake_console.h"

namespace kvmaint::testing {

bool RealFileSystemExchanges() {
  // Tried once in a scratch folder and kept for the rest of the process.
  static const bool exchanges = [] {
    TempFolder folder;
    folder.Write("A", "a");
    folder.Write("B", "b");
    return MakeRealFileSystem(folder.path())->Exchange("A", "B");
  }();
  return exchanges;
}

bool RealFileSystemWatchesWriters() {
  static const bool watches = [] {
    TempFolder folder;
    folder.Write("A", "a");
    return MakeRealFileSystem(folder.path())->WatchForWriters("A") != nullptr;
  }();
  return watches;
}

bool SymbolicLinksCanBeMade() {
  static const bool can = [] {
    TempFolder folder;
    std::error_code error;
    std::filesystem::create_symlink("A", folder.PathOf("LINK"), error);
    return !error;
  }();
  return can;
}

bool LocaleInstalled(const char* name) {
  // Copied into a string, because a later setlocale call may overwrite the text it returned. The
  // old locale is put back whether or not `name` was found.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  const bool installed = std::setlocale(LC_CTYPE, name) != nullptr;
  std::setlocale(LC_CTYPE, before.c_str());
  return installed;
}

namespace {

// Stands in when a test passes no editor, so a command that unexpectedly opens one fails.
class NoEditor : public Editor {
 public:
  void Edit(const std::string&) override { throw Failure("no editor in this test"); }
};

}  // namespace

RunResult RunInProcess(const TempFolder& folder, const std::vector<std::string>& arguments,
                       const std::string& keys, FaultyFileSystem::Options options, int* operations,
                       Editor* editor) {
  FaultyFileSystem fs(MakeRealFileSystem(folder.path()), std::move(options));
  FakeConsole console(keys);
  NoEditor no_editor;
  RunResult result;
  result.status = RunKvmaint(arguments, fs, console, editor != nullptr ? *editor : no_editor);
  result.out = console.out();
  result.err = console.err();
  result.transcript = console.transcript();
  // Read only after the run has returned, when the log and the failure flag are final.
  result.operations = fs.log();
  result.failure_injected = fs.failed();
  if (operations != nullptr) {
    *operations = fs.operations();
  }
  return result;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

std::string Banner() {
  return Lines({"KARVELLON User Record & Champion EXPORT & IMPORT Utility v1.0",
                std::string(kBannerNotice)});
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

// Puts the notes, after a blank line, ahead of the last two lines, so `lines` needs at least two.
// Lines A, B, C with note N become A, blank, N, B, C; without notes they come back unchanged.
std::vector<std::string> WithNotes(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& notes) {
  std::vector<std::string> with(lines.begin(), lines.end() - 2);
  if (!notes.empty()) {
    with.push_back("");
    with.insert(with.end(), notes.begin(), notes.end());
  }
  with.insert(with.end(), lines.end() - 2, lines.end());
  return with;
}

void ExpectRun(const RunResult& result, const std::vector<std::string>& lines) {
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, Banner() + Lines(lines));
  EXPECT_EQ(result.err, "");
}

std::string Padded(std::string text, size_t width) {
  // A longer text fails the test but does not stop it, and is then cut to `width`.
  EXPECT_LE(text.size(), width) << text;
  text.resize(width, ' ');
  return text;
}

// The same name and seed always give the same record. Seed 1 on day 1 gives 2 hands played, played
// today -1 and a score of 97 + 13 - 500 = -390. For seeds from 0 up, hands stay below the 25
// allowed and scores lie between -500 and 1499.
UserRecord MakeUser(const std::string& name, int seed) {
  UserRecord user;
  user.SetFullName(name);
  user.SetMonthlyWins(static_cast<int16_t>(seed % 50));
  user.SetMonthlyLosses(static_cast<int16_t>((seed * 3) % 40));
  user.SetDaysPlayed(static_cast<int16_t>(seed % 31));
  user.SetWinsForMonth(static_cast<int16_t>(seed % 10));
  user.SetExtraDaysPlayedToday(static_cast<int16_t>(seed % 3));
  user.SetLastPlayDate("12-21-2026");
  for (int day = 1; day <= kDays; ++day) {
    user.SetHandsPlayed(day, static_cast<int16_t>((seed + day) % 25));
    user.SetHandsAllowed(day, 25);
    user.SetPlayedToday(day, (seed + day) % 2 == 0 ? int16_t{-1} : int16_t{0});
    user.SetDailyScore(day, static_cast<int16_t>((seed * 97 + day * 13) % 2000 - 500));
  }
  return user;
}

std::string Players(const std::vector<std::string>& names) {
  return Bytes(MakeUsers(names));
}

std::vector<UserRecord> MakeUsers(const std::vector<std::string>& names) {
  std::vector<UserRecord> users;
  for (const std::string& name : names) {
    // The seed is the position from 1, so a name that occurs twice gets two different records.
    users.push_back(MakeUser(name, static_cast<int>(users.size()) + 1));
  }
  return users;
}

std::vector<std::string> NumberedPlayers(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    names.push_back("PLAYER " + std::to_string(i));
  }
  return names;
}

}  // namespace kvmaint::testing
