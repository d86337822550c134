#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

#include "data/data_files.h"
#include "support/run.h"
#include "support/terminal_run.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::Bytes;
using testing::FreshTerminalSettings;
using testing::Lines;
using testing::MakeUser;
using testing::RunBinary;
using testing::TempFolder;
using testing::TerminalRun;

const std::string kHeader = Lines({"", "Listing Records In KARVELON.DAT", std::string(31, '-')});
const std::string kPause = Lines({"", "Press SPACE BAR To Continue Or ESCape To Abort"});

std::string Name(int n) {
  std::string name = "PLAYER " + std::to_string(n);
  return name + std::string(30 - name.size(), ' ');
}

std::string Row(int n) {
  return Lines({"Record #" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "  " + Name(n)});
}

std::string Rows(int from, int to) {
  std::string rows;
  for (int n = from; n <= to; ++n) {
    rows += Row(n);
  }
  return rows;
}

std::string UserFile(int records) {
  std::vector<UserRecord> users;
  for (int n = 1; n <= records; ++n) {
    users.push_back(MakeUser("PLAYER " + std::to_string(n), n));
  }
  return Bytes(users);
}

// The listing as a person at a terminal sees it: screen pages of 18, a key at each pause.
TEST(ListUsers, PagesEighteenRecordsAtATimeOnATerminal) {
  struct Case {
    const char* what;
    int records;
    std::vector<std::string> keys;  // one typed at each pause
    std::string expected;
    bool stdin_at_end = false;
  };
  const Case cases[] = {
      {"empty file", 0, {}, kHeader},
      {"eighteen: no pause", 18, {}, kHeader + Rows(1, 18)},
      {"nineteen: SPACE goes on", 19, {" "}, kHeader + Rows(1, 18) + kPause + kHeader + Row(19)},
      {"nineteen: ENTER, letters and an arrow key are ignored",
       19,
       {"\r\nqY\x1b[A "},
       kHeader + Rows(1, 18) + kPause + kHeader + Row(19)},
      {"nineteen: ESC ends it", 19, {"\x1b"}, kHeader + Rows(1, 18) + kPause},
      {"nineteen: end of input ends it", 19, {}, kHeader + Rows(1, 18) + kPause, true},
      {"thirty-six: one pause", 36, {" "}, kHeader + Rows(1, 18) + kPause + kHeader + Rows(19, 36)},
      {"thirty-seven: two pauses",
       37,
       {" ", " "},
       kHeader + Rows(1, 18) + kPause + kHeader + Rows(19, 36) + kPause + kHeader + Row(37)},
  };
  // Output as the program writes it, so that the CR LF line ends arrive unchanged.
  termios raw_output = FreshTerminalSettings();
  raw_output.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, UserFile(c.records));
    TerminalRun::Options options;
    options.term = "dumb";  // no screen codes among the text
    options.stdin_at_end = c.stdin_at_end;
    TerminalRun run(folder.path(), {"list"}, raw_output, options);
    ASSERT_TRUE(run.started());
    size_t shown_up_to = 0;  // the end of the pause answered last, in c.expected
    for (const std::string& key : c.keys) {
      shown_up_to = c.expected.find(kPause, shown_up_to) + kPause.size();
      ASSERT_TRUE(run.WaitFor(Banner() + c.expected.substr(0, shown_up_to))) << run.shown();
      run.Type(key);
    }
    const int status = run.End();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(run.shown(), Banner() + c.expected);
  }
}

// Into a pipe nobody pages: one header, every record, no prompt and no key read.
TEST(ListUsers, ListsEveryRecordUnpausedIntoAPipe) {
  for (int records : {19, 37}) {
    SCOPED_TRACE(records);
    TempFolder folder;
    folder.Write(kUserFile, UserFile(records));
    auto result = RunBinary(folder.path(), {"list"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Banner() + kHeader + Rows(1, records));
    EXPECT_EQ(result.err, "");
  }
}

TEST(ListUsers, ShowsNamesAsStoredAndSkipsAPartialRecord) {
  TempFolder folder;
  UserRecord nuls;  // never written: 30 NUL bytes as its name
  UserRecord padded = MakeUser("  ANNA");
  folder.Write(kUserFile, Bytes(std::vector<UserRecord>{nuls, padded}) + std::string(307, 'x'));
  auto result = RunBinary(folder.path(), {"LIST", "FOO"});
  EXPECT_EQ(result.out, Banner() + kHeader +
                            Lines({"Record #01  " + std::string(30, '\0'),
                                   "Record #02    ANNA                        "}));
}

TEST(ListUsers, NumbersFromOneHundredShowAllDigits) {
  TempFolder folder;
  folder.Write(kUserFile, UserFile(123));
  auto result = RunBinary(folder.path(), {"list"}, std::string(6, ' '));
  EXPECT_NE(result.out.find(Row(100)), std::string::npos);
  EXPECT_NE(result.out.find(Row(123)), std::string::npos);
}

TEST(ListUsers, AMissingUserFileIsCreatedEmpty) {
  TempFolder folder;
  auto result = RunBinary(folder.path(), {"list"});
  EXPECT_EQ(result.out, Banner() + kHeader);
  EXPECT_EQ(folder.Read(kUserFile), "");
}

// A missing user file that the folder does not let its user make: the failure is the create,
// for the system's reason, whichever command wanted the file.
TEST(ListUsers, AMissingUserFileThatCannotBeMadeIsAFailedCreate) {
  const std::vector<std::vector<std::string>> kCommands = {
      {"list"}, {"export", "ann"}, {"delete", "ann"}};
  for (const auto& arguments : kCommands) {
    SCOPED_TRACE(arguments.front());
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    if (const std::string why = testing::WhyUserCannotRunIn(folder.path()); !why.empty()) {
      GTEST_SKIP() << why;
    }
    auto result = RunBinary(folder.path(), arguments, "", {}, testing::kUnprivilegedUser);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kvmaint: cannot create KARVELON.DAT: Permission denied\n");
    EXPECT_TRUE(folder.Snapshot().empty());
  }
}

TEST(ListUsers, ReadsAUserFileThatRefusesWriting) {
  TempFolder folder;
  folder.Write(kUserFile, UserFile(2));
  testing::FaultyFileSystem::Options options;
  options.read_only = {kUserFile};
  auto result = testing::RunInProcess(folder, {"list"}, "", options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, Banner() + kHeader + Rows(1, 2));
}

TEST(Usage, NoCommandShowsTheBannerAndTheUsageScreen) {
  const std::string dashes(65, '-');
  const std::string usage = Lines({
      "",
      "Usage For KVMAINT Utility",
      dashes,
      "   KVMAINT LIST              (List User's Name's To Screen)",
      "   KVMAINT EXPORT User Name  (Exports User's Full Record) ",
      "   KVMAINT EXPORT CHAMPION   (Exports Monthly Champions Record)",
      "   KVMAINT EXPORT TOP-TEN    (Exports Top-Ten Champions Records)",
      "   KVMAINT IMPORT            (Import Record From EXPORT.TXT)",
      "   KVMAINT RESET  User Name  (Reset Record To Previous Day)",
      "   KVMAINT DELETE User Name  (Delete User's Record)",
      "   KVMAINT EDIT   User Name  (Edit A Record In Your Editor)",
      "   KVMAINT CHECK             (Check The Game's Data Files)",
      "   KVMAINT RESTORE           (Undo The Last Delete)",
      dashes,
      "           Where: 'User Name' Is The Name To Work With.",
      "          All Records Are Exported To A EXPORT.TXT File.",
      dashes,
      "",
  });
  TempFolder folder;
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{}, {"export", "  "}, {"nothing"}}) {
    auto result = RunBinary(folder.path(), words);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Banner() + usage);
  }
  EXPECT_TRUE(folder.Snapshot().empty());
}

}  // namespace
}  // namespace kvmaint
