// CHECK on small game folders, each holding one problem: the finding it gives, how it counts,
// and that the folder is left exactly as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "check_folders.h"
#include "data/data_files.h"
#include "data/records.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::Bytes;
using testing::Closing;
using testing::HasLine;
using testing::Lines;
using testing::MakeCleanFolder;
using testing::MakeUsers;
using testing::NumberedPlayers;
using testing::Put;
using testing::RunBinary;
using testing::RunResult;
using testing::State;
using testing::TempFolder;
using testing::WithHostileBackupName;

// Builds small game folders, runs the check command on them and compares its report, exit status
// and error output with what each folder should give. A test that starts from MakeCleanFolder
// spoils chosen things only, so the counts of the closing line also show that no other finding
// slipped in. FindingCase and ExpectFinding carry the table of single problems; the later tests
// build their own folders for singular and plural wording, an export begun during the check,
// agreement with EXPORT and a file of 500 records. State before and after a run shows whether
// CHECK changed the folder.
const std::vector<std::string>& kPlayers = testing::kCheckPlayers;

// Gives the user file, yesterday's copy and the backup the same records. CHECK compares the three,
// so a change made to the user file alone could add notes about missing or different players to
// the finding under test.
void PutAll(const TempFolder& folder, const std::vector<UserRecord>& users) {
  for (const std::string& name : {kUserFile, kPreviousDayFile, kBackupFile}) {
    Put(folder, name, users);
  }
}

// One problem and the whole outcome expected of it. The lines need only be present, in whatever
// order, and may be none; the closing and the standard error must match exactly.
struct FindingCase {
  const char* what;
  std::function<void(const TempFolder&)> make;  // on the clean folder
  std::vector<std::string> lines;               // whole lines of standard output
  std::string closing;
  // 0 when there are only notes or nothing, 2 when something needs attention, 1 when a file could
  // not be read, even if something needs attention as well.
  int status;
  std::string error;          // standard error
  bool makes_a_link = false;  // needs a symbolic link, which not every system lets a test make
};

// CHECK in a clean folder that `c.make` changed, as `user` when given: the report holds the
// case's lines and closing, and no file changed.
void ExpectFinding(const FindingCase& c, const TempFolder& folder,
                   std::optional<testing::UserId> user = std::nullopt) {
  // Must come after the case has changed the folder and before the run, or the comparison at the
  // end would see the test's own changes.
  const auto before = State(folder);
  const RunResult result = RunBinary(folder.path(), {"check"}, "", {}, user);
  EXPECT_EQ(result.status, c.status) << result.out;
  // Compared whole, so a case with an empty error also proves that CHECK complained of nothing
  // there.
  EXPECT_EQ(result.err, c.error);
  for (const std::string& line : c.lines) {
    EXPECT_TRUE(HasLine(result.out, line)) << line << "\nin:\n" << result.out;
  }
  // The line end in front makes the closing a whole line, and nothing may follow it. Its three
  // counts catch a finding that the case does not list.
  EXPECT_TRUE(result.out.ends_with("\r\n" + c.closing + "\r\n")) << result.out;
  EXPECT_EQ(State(folder), before);
}

TEST(CheckTest, EachProblemGivesItsFindingAndChangesNothing) {
  const std::string kDat = "Needs Attention: KARVELON.DAT: ";
  // Sizes in the lines follow from records of 308 bytes: three players make 924, and the 100 stray
  // bytes of the first case bring the file to 1024. Rows that change only the user file's tail or
  // add a file leave the copies as they were, since the whole records still agree.
  const FindingCase kCases[] = {
      {"a partial last record",
       [](const TempFolder& f) { f.Write(kUserFile, f.Read(kUserFile) + std::string(100, 'x')); },
       {"KARVELON.DAT  User File: 1024 Bytes, 3 Records, 100 Bytes Of A Partial Last Record",
        kDat + "A Partial Last Record Of 100 Bytes After Record #3; The Game Or A Copy Was "
               "Interrupted."},
       Closing(1, 0, 0),
       2,
       ""},
      {"more records than the format numbers",
       [](const TempFolder& f) { PutAll(f, MakeUsers(NumberedPlayers(INT16_MAX + 1))); },
       {kDat + "32768 Records, More Than The 32767 Its Format Can Number; Every Command Refuses "
               "The File."},
       Closing(1, 0, 0),
       2,
       ""},
      {"two records of one trimmed name",
       [](const TempFolder& f) {
         // The two kinds of clash are kept apart on purpose: ANN LEE stands at #1 and #3, with
         // another player between, and is listed with a comma, while BO stands at #4 and #5 and is
         // listed as a range.
         std::vector<UserRecord> users =
             MakeUsers({"ANN LEE", "JOHN SMITH", "ANN LEE", "BO", "BO"});
         // The explicit length of 11 (two blanks, seven characters, two NULs) keeps the NULs,
         // which a plain literal would lose. The name equals record #1 only once blanks and NULs
         // are trimmed from its ends.
         users[2].SetFullName(std::string("  ANN LEE\0\0", 11));
         PutAll(f, users);
       },
       {kDat + "The Name ANN LEE Is Held By Records #1, #3; Commands By Name Reach Only #1.",
        kDat + "The Name BO Is Held By Records #4-#5; Commands By Name Reach Only #4."},
       Closing(2, 0, 0),
       2,
       ""},
      {"names that fill their field, and the bytes after them",
       [](const TempFolder& f) {
         // Thirty letters, the full width of the name field, so no NUL or blank marks where the
         // name ends.
         const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD";
         // Records #2 and #4 differ from #1 in the thirtieth character only, so a comparison that
         // stops one short would report them as the same name. The last name holds the neighbours
         // of the letter ranges: ` and { lie just outside a to z, @ and [ just outside A to Z, and
         // none of them may count as lower case.
         std::vector<UserRecord> users =
             MakeUsers({full, full.substr(0, 29) + "E", full, full.substr(0, 29) + "z", "A`{@[~"});
         // Record #1 gets letters and record #3 gets blanks in the two bytes behind the name. Were
         // those bytes read as part of the name, #1 and #3 would no longer be reported as one
         // name.
         users[0].SetInt16At(UserRecord::kDailyScore, 0x4142);  // "BA" right after the name
         users[2].SetInt16At(UserRecord::kDailyScore, 0x2020);
         PutAll(f, users);
       },
       {kDat + "The Name ABCDEFGHIJKLMNOPQRSTUVWXYZABCD Is Held By Records #1, #3; Commands By "
               "Name Reach Only #1.",
        kDat + "Record #4 Holds Lower-Case Letters In Its Name, Which No Typed Name Ever Finds."},
       Closing(2, 0, 0),
       2,
       ""},
      {"a lower-case name",
       [](const TempFolder& f) {
         // The copies get the same two players, so the lower-case letters remain the only finding.
         PutAll(f, MakeUsers({"ANN LEE", "John Smith"}));
       },
       {kDat + "Record #2 Holds Lower-Case Letters In Its Name, Which No Typed Name Ever Finds."},
       Closing(1, 0, 0),
       2,
       ""},
      {"a name holding LF",
       [](const TempFolder& f) {
         // The line feed stands inside the name, where trimming the ends cannot take it away.
         PutAll(f, MakeUsers({"ANN LEE", "JOHN\nSMITH"}));
       },
       {kDat + "Record #2 Holds A Line End Or Ctrl-Z In A Name Or Date, Which A Page Shows As A "
               "Blank."},
       Closing(1, 0, 0),
       2,
       ""},
      {"a date holding CR",
       [](const TempFolder& f) {
         std::vector<UserRecord> users = MakeUsers(kPlayers);
         // Ten characters with a CR in the middle: the date is searched for line ends as the name
         // is, and the finding has the same wording for both.
         users[2].SetLastPlayDate("12-01\r2026");
         PutAll(f, users);
       },
       {kDat + "Record #3 Holds A Line End Or Ctrl-Z In A Name Or Date, Which A Page Shows As A "
               "Blank."},
       Closing(1, 0, 0),
       2,
       ""},
      {"a backup-in-waiting left by a killed deletion",
       [](const TempFolder& f) { f.Write("K7QX2M9A.~OL", f.Read(kUserFile)); },
       {"Needs Attention: K7QX2M9A.~OL Was Left By An Interrupted Deletion And May Hold The "
        "Only Copy Of A Backup; Keep It Until You Know."},
       Closing(1, 0, 0),
       2,
       ""},
      {"a half-built user file",
       [](const TempFolder& f) { f.Write("K7QX2M9A.~DA", "x"); },
       {"Needs Attention: K7QX2M9A.~DA Is A Half-Built User File Left By An Interrupted "
        "Deletion; The Next DELETE Removes It."},
       Closing(1, 0, 0),
       2,
       ""},
      {"a half-written page",
       [](const TempFolder& f) { f.Write("k7qx2m9a.~tx", "x"); },
       {"Needs Attention: k7qx2m9a.~tx Is A Half-Written Page Left By An Interrupted Export; "
        "The Next EXPORT Removes It."},
       Closing(1, 0, 0),
       2,
       ""},
      {"a champion file of more than one record",
       [](const TempFolder& f) {
         // Ten bytes past one record of 1164 give 1174. The file holds one whole record and still
         // needs attention, because the length must be exactly one record.
         f.Write(kChampionFile, std::string(kChampionRecordLength + 10, '\0'));
       },
       {"KARVELON.CHP  Champion File: 1174 Bytes, 1 Record, 10 Bytes Of A Partial Last Record",
        "Needs Attention: KARVELON.CHP: Does Not Hold Exactly One Whole Record."},
       Closing(1, 0, 0),
       2,
       ""},
      {"a top-ten file cut inside an entry",
       [](const TempFolder& f) { f.Write(kTopTenFile, std::string(kTopTenEntryLength + 5, '\0')); },
       {"KARVELON.TTC  Top-Ten File: 43 Bytes, 1 Entry, 5 Bytes Of A Partial Last Record",
        "Needs Attention: KARVELON.TTC: Does Not Hold Whole Entries."},
       Closing(1, 0, 0),
       2,
       ""},
      {"a backup name that is a folder",
       [](const TempFolder& f) {
         std::filesystem::remove(f.PathOf(kBackupFile));
         // The file has to go first, since a directory cannot be created under a name that is
         // taken. The backup then exists but is no regular file, which counts as unreadable and
         // not as missing.
         std::filesystem::create_directory(f.PathOf(kBackupFile));
       },
       {"KARVELON.OLD  Backup Of The Last Delete: Cannot Be Read"},
       Closing(0, 0, 1),
       1,
       "kvmaint: cannot read KARVELON.OLD: not a regular file\n"},
      {"yesterday's copy a link to nothing",
       [](const TempFolder& f) {
         std::filesystem::remove(f.PathOf(kPreviousDayFile));
         // The target is never created. The name is present in the folder although opening it
         // would find nothing, so CHECK must tell it from a missing copy, which would be a mere
         // note with status 0.
         std::filesystem::create_symlink("GONE.DAT", f.PathOf(kPreviousDayFile));
       },
       {"KARVELON.$$$  Yesterday's Copy: Cannot Be Read"},
       Closing(0, 0, 1),
       1,
       "kvmaint: cannot read KARVELON.$$$: a link to a file that does not exist\n",
       true},
      {"an unreadable file outweighs what needs attention",
       [](const TempFolder& f) {
         // One stray byte is a partial last record and would give status 2 by itself. Together
         // with the unreadable backup the status is 1, while the closing line still counts both.
         f.Write(kUserFile, f.Read(kUserFile) + "x");
         std::filesystem::remove(f.PathOf(kBackupFile));
         std::filesystem::create_directory(f.PathOf(kBackupFile));
       },
       {},
       Closing(1, 0, 1),
       1,
       "kvmaint: cannot read KARVELON.OLD: not a regular file\n"},
      {"no yesterday's copy",
       [](const TempFolder& f) { std::filesystem::remove(f.PathOf(kPreviousDayFile)); },
       {"KARVELON.$$$  Yesterday's Copy: Missing",
        "Note: KARVELON.$$$ Is Missing: RESET Has No Copy To Use."},
       Closing(0, 1, 0),
       0,
       ""},
      {"no backup",
       [](const TempFolder& f) { std::filesystem::remove(f.PathOf(kBackupFile)); },
       {"Note: KARVELON.OLD Is Missing: RESTORE Has Nothing To Undo."},
       Closing(0, 1, 0),
       0,
       ""},
      {"no champion file",
       [](const TempFolder& f) { std::filesystem::remove(f.PathOf(kChampionFile)); },
       {"Note: KARVELON.CHP Is Missing."},
       Closing(0, 1, 0),
       0,
       ""},
      {"no top-ten file",
       [](const TempFolder& f) { std::filesystem::remove(f.PathOf(kTopTenFile)); },
       {"Note: KARVELON.TTC Is Missing."},
       Closing(0, 1, 0),
       0,
       ""},
      {"empty names",
       [](const TempFolder& f) {
         // Two empty names are one note for both records. They are not reported as a name held
         // twice, which would add something that needs attention.
         PutAll(f, MakeUsers({"ANN LEE", "", "BO", ""}));
       },
       {"Note: KARVELON.DAT: Records #2, #4 Have Empty Names."},
       Closing(0, 1, 0),
       0,
       ""},
      {"values a page cannot show whole",
       [](const TempFolder& f) {
         // Seven different one-letter names keep the records apart. Record #5 stays plain, so the
         // list must break there and read #2-#4, #6.
         std::vector<UserRecord> users = MakeUsers({"A", "B", "C", "D", "E", "F", "G"});
         // Minus sign and five digits make six characters, one more than the five columns that
         // -9999 fills.
         users[1].SetDaysPlayed(-10000);
         // Three digits are too many for this value; 99 would still fit.
         users[2].SetHandsPlayed(5, 100);
         // A negative count loses something too, although it is only two characters long.
         users[3].SetHandsAllowed(31, -1);
         users[5].SetWinsForMonth(100);
         users[6].SetDaysPlayed(-9999);  // "-9999" fits its five columns
         PutAll(f, users);
       },
       {"Note: KARVELON.DAT: Records #2-#4, #6 Hold Values A Page Cannot Show Whole; EXPORT "
        "Names Them."},
       Closing(0, 1, 0),
       0,
       ""},
      {"a champion name holding a line end, a top-ten score wider than its field",
       [](const TempFolder& f) {
         ChampionRecord champions;
         // A line end in the champion's name is only a note about what a page can show, whereas
         // one in a user record's name needs attention.
         champions.SetTextAt(ChampionRecord::kAllTimeChampionName, 30, "ANN\r\nLEE");
         f.Write(kChampionFile, Bytes(std::vector{champions}));
         std::vector<TopTenEntry> entries(kTopTenRanks);
         // The oversized score sits in the last of the ten entries, so a search that stops early
         // would miss it. This note and the champion's are counted separately, which makes two.
         entries[9].SetInt64At(TopTenEntry::kScore, 123456789012345);
         f.Write(kTopTenFile, Bytes(entries));
       },
       {"Note: KARVELON.CHP: The Champion Record Holds Values A Page Cannot Show Whole; EXPORT "
        "Names Them.",
        "Note: KARVELON.TTC: The Top-Ten List Holds Values A Page Cannot Show Whole; EXPORT "
        "Names Them."},
       Closing(0, 2, 0),
       0,
       ""},
      {"players the backup holds that the user file does not",
       [](const TempFolder& f) {
         // OLD TIMER stands between players that the user file does hold, which shifts the rest by
         // one place. Only names may decide here: JOHN SMITH and MARY JONES have moved but are not
         // listed.
         Put(f, kBackupFile,
             MakeUsers({"ANN LEE", "OLD TIMER", "JOHN SMITH", "MARY JONES", "X Y"}));
       },
       {"Note: KARVELON.OLD Holds 2 Players KARVELON.DAT Does Not: OLD TIMER, X Y (RESTORE "
        "Would Bring Them Back)."},
       Closing(0, 1, 0),
       0,
       ""},
      {"players of the backup far from their places in the user file",
       [](const TempFolder& f) {
         // Each is looked for in the whole user file, and found there.
         Put(f, kBackupFile,
             MakeUsers({"MARY JONES", "GONE", "ANN LEE", "X Y", "JOHN SMITH", "MARY JONES"}));
       },
       {"Note: KARVELON.OLD Holds 2 Players KARVELON.DAT Does Not: GONE, X Y (RESTORE Would "
        "Bring Them Back)."},
       Closing(0, 1, 0),
       0,
       ""},
      {"records of another player than yesterday's",
       [](const TempFolder& f) {
         // Today's file and yesterday's are compared place by place: #2 is JOHN SMITH today and
         // was BOB. NEW ONE at #4 has no record today to be compared with, so it is not mentioned.
         Put(f, kPreviousDayFile, MakeUsers({"ANN LEE", "BOB", "MARY JONES", "NEW ONE"}));
       },
       {"Note: Record #2 Holds Another Player Today Than In KARVELON.$$$; RESET Refuses It."},
       Closing(0, 1, 0),
       0,
       ""},
  };
  for (const FindingCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // Passes over this one row only; a skip of the test would drop the rows after it.
    if (c.makes_a_link && !testing::SymbolicLinksCanBeMade()) {
      continue;
    }
    // A fresh folder for each row, because the changes remove and replace files and would
    // otherwise pile up.
    TempFolder folder;
    MakeCleanFolder(folder);
    c.make(folder);
    ExpectFinding(c, folder);
  }
}

// As root every file can be read: the run drops to an ordinary user, whom mode 0600 keeps out.
TEST(CheckTest, AChampionFileItsUserMayNotReadIsToldAndTheReportGoesOn) {
  const FindingCase c = {"a champion file its user may not read",
                         [](const TempFolder& f) {
                           // Others must be able to enter and list the folder, or the run would
                           // fail on the folder itself and not on the one file. The champion
                           // file's mode then shuts out whoever is not its owner.
                           std::filesystem::permissions(f.path(), std::filesystem::perms(0755));
                           std::filesystem::permissions(f.PathOf(kChampionFile),
                                                        std::filesystem::perms(0600));
                         },
                         {"KARVELON.CHP  Champion File: Cannot Be Read",
                          "KARVELON.TTC  Top-Ten File: 380 Bytes, 10 Entries"},
                         Closing(0, 0, 1),
                         1,
                         "kvmaint: cannot open KARVELON.CHP: Permission denied\n"};
  TempFolder folder;
  MakeCleanFolder(folder);
  c.make(folder);
  // Asked after the modes are set, since the answer depends on whether that user can get into this
  // folder.
  if (const std::string why = testing::WhyUserCannotRunIn(folder.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  ExpectFinding(c, folder, testing::kUnprivilegedUser);
}

// Every count of the report, at 0, 1 and 2: the singular for 1 only, the verb with it. The
// folder of n holds n of each kind of record, a partial record of n bytes, n players only the
// backup holds, n records of another player yesterday, n champion records and n top-ten
// entries.
TEST(CheckTest, EveryCountOfOneTakesTheSingular) {
  // Indexed by n. The record numbers follow from the order of the add calls below: after the three
  // players, n = 1 gives one record of each kind at #4 to #7, and n = 2 gives pairs at #4-#5,
  // #6-#7, #8-#9 and #10-#11.
  const std::vector<std::vector<std::string>> kLines = {
      {"KARVELON.DAT  User File: 924 Bytes, 3 Records",
       "KARVELON.CHP  Champion File: 0 Bytes, 0 Records",
       "KARVELON.TTC  Top-Ten File: 0 Bytes, 0 Entries"},
      {"KARVELON.DAT  User File: 2157 Bytes, 7 Records, 1 Byte Of A Partial Last Record",
       "KARVELON.CHP  Champion File: 1164 Bytes, 1 Record",
       "KARVELON.TTC  Top-Ten File: 38 Bytes, 1 Entry",
       "Needs Attention: KARVELON.DAT: A Partial Last Record Of 1 Byte After Record #7; The Game "
       "Or A Copy Was Interrupted.",
       "Needs Attention: KARVELON.DAT: Record #4 Holds Lower-Case Letters In Its Name, Which No "
       "Typed Name Ever Finds.",
       "Needs Attention: KARVELON.DAT: Record #5 Holds A Line End Or Ctrl-Z In A Name Or Date, "
       "Which A Page Shows As A Blank.",
       "Note: KARVELON.DAT: Record #6 Has An Empty Name.",
       "Note: KARVELON.DAT: Record #7 Holds Values A Page Cannot Show Whole; EXPORT Names Them.",
       "Note: KARVELON.OLD Holds 1 Player KARVELON.DAT Does Not: GONE 1 (RESTORE Would Bring Them "
       "Back).",
       "Note: Record #1 Holds Another Player Today Than In KARVELON.$$$; RESET Refuses It."},
      {"KARVELON.DAT  User File: 3390 Bytes, 11 Records, 2 Bytes Of A Partial Last Record",
       "KARVELON.CHP  Champion File: 2328 Bytes, 2 Records",
       "KARVELON.TTC  Top-Ten File: 76 Bytes, 2 Entries",
       "Needs Attention: KARVELON.DAT: A Partial Last Record Of 2 Bytes After Record #11; The "
       "Game Or A Copy Was Interrupted.",
       "Needs Attention: KARVELON.DAT: Records #4-#5 Hold Lower-Case Letters In Their Names, "
       "Which No Typed Name Ever Finds.",
       "Needs Attention: KARVELON.DAT: Records #6-#7 Hold A Line End Or Ctrl-Z In A Name Or Date, "
       "Which A Page Shows As A Blank.",
       "Note: KARVELON.DAT: Records #8-#9 Have Empty Names.",
       "Note: KARVELON.DAT: Records #10-#11 Hold Values A Page Cannot Show Whole; EXPORT Names "
       "Them.",
       "Note: KARVELON.OLD Holds 2 Players KARVELON.DAT Does Not: GONE 1, GONE 2 (RESTORE Would "
       "Bring Them Back).",
       "Note: Records #1-#2 Hold Another Player Today Than In KARVELON.$$$; RESET Refuses Them."},
  };
  for (int n = 0; n <= 2; ++n) {
    SCOPED_TRACE(n);
    std::vector<UserRecord> users = MakeUsers(kPlayers);
    // Appends n records named with a running number, so that no two share a name and cause a
    // finding about duplicates. The setter runs after the append, on the stored record, and so can
    // replace the numbered name.
    auto add = [&users, n](const std::string& name, const std::function<void(UserRecord&)>& set) {
      for (int i = 1; i <= n; ++i) {
        users.push_back(testing::MakeUser(name + std::to_string(i)));
        set(users.back());
      }
    };
    add("lower ", [](UserRecord&) {});
    add("LINE\nEND ", [](UserRecord&) {});
    // MakeUser would leave the bare number as the name; the setter clears it again.
    add("", [](UserRecord& u) { u.SetFullName(""); });
    add("CUT ", [](UserRecord& u) { u.SetDaysPlayed(-10000); });
    // Both copies are taken after all the additions, so they differ from the user file only where
    // the next loop makes them differ.
    std::vector<UserRecord> yesterday = users;
    std::vector<UserRecord> backup = users;
    for (int i = 1; i <= n; ++i) {
      // Overwrites the first n records; n stays at 2 or less, so these are always among the three
      // players. The backup keeps the true names and gains its extra players at the end.
      yesterday[static_cast<size_t>(i - 1)].SetFullName("OTHER " + std::to_string(i));
      backup.push_back(testing::MakeUser("GONE " + std::to_string(i)));
    }
    TempFolder folder;
    // The n loose bytes form the partial record: for n = 1, 7 x 308 + 1 = 2157 bytes, and for n =
    // 2, 11 x 308 + 2 = 3390.
    folder.Write(kUserFile, Bytes(users) + std::string(static_cast<size_t>(n), 'x'));
    Put(folder, kPreviousDayFile, yesterday);
    Put(folder, kBackupFile, backup);
    folder.Write(kChampionFile, std::string(kChampionRecordLength * static_cast<size_t>(n), '\0'));
    folder.Write(kTopTenFile, std::string(kTopTenEntryLength * static_cast<size_t>(n), '\0'));
    const RunResult result = RunBinary(folder.path(), {"check"});
    for (const std::string& line : kLines[static_cast<size_t>(n)]) {
      EXPECT_TRUE(HasLine(result.out, line)) << line << "\nin:\n" << result.out;
    }
    // Plurals that would be wrong beside a single item. The blank in front of the 1 keeps "11
    // Records" from matching, and the blank after a record number lets a range such as "Records
    // #4-#5" pass.
    for (const char* piece : {" 1 Records", " 1 Bytes", " 1 Players", "Records #4 ", "Records #5 ",
                              "Records #6 ", "Records #7 ", "Records #1 "}) {
      EXPECT_EQ(result.out.find(piece), std::string::npos) << piece << "\nin:\n" << result.out;
    }
  }
}

// The closing line's three counts at 0, 1 and 2: what needs attention (a lower-case name, a
// line end in a name), the notes (an empty name, a value a page cuts) and the files that could
// not be read (yesterday's copy, then the backup, each a folder).
TEST(CheckTest, TheClosingLineCountsEachInTheSingularForOne) {
  // Written out in full and not built with Closing, so that the wording Closing gives the other
  // tests is itself held against fixed text.
  const std::string kClosings[] = {
      "Check Done: 0 Need Attention, 0 Notes, 0 Files Could Not Be Read.",
      "Check Done: 1 Needs Attention, 1 Note, 1 File Could Not Be Read.",
      "Check Done: 2 Need Attention, 2 Notes, 2 Files Could Not Be Read.",
  };
  for (size_t n = 0; n <= 2; ++n) {
    SCOPED_TRACE(n);
    TempFolder folder;
    MakeCleanFolder(folder);
    std::vector<UserRecord> users = MakeUsers(kPlayers);
    // Entry i is what the count i + 1 adds, so n = 2 runs both. The lambdas work on the users of
    // this round and must run before the files are written.
    const std::vector<std::function<void()>> findings = {
        [&] { users.push_back(testing::MakeUser("lower")); },
        [&] { users.push_back(testing::MakeUser("LINE\nEND")); }};
    const std::vector<std::function<void()>> notes = {
        [&] { users.push_back(testing::MakeUser("")); },
        [&] {
          users.push_back(testing::MakeUser("CUT"));
          users.back().SetDaysPlayed(-10000);
        }};
    for (size_t i = 0; i < n; ++i) {
      findings[i]();
      notes[i]();
    }
    // All three files are written first, with equal records, and only then are the copies
    // replaced; the notes therefore stay at the n chosen ones.
    PutAll(folder, users);
    for (const std::string& name : {kPreviousDayFile, kBackupFile}) {
      // Yesterday's copy becomes a folder from n = 1 on and the backup only at n = 2, which gives
      // 0, 1 and 2 unreadable files.
      if (n > (name == kPreviousDayFile ? 0u : 1u)) {
        std::filesystem::remove(folder.PathOf(name));
        std::filesystem::create_directory(folder.PathOf(name));
      }
    }
    const RunResult result = RunBinary(folder.path(), {"check"});
    EXPECT_TRUE(result.out.ends_with("\r\n" + kClosings[n] + "\r\n")) << result.out;
  }
}

TEST(CheckTest, AFolderWithNothingToFindGetsTheWholeReport) {
  TempFolder folder;
  MakeCleanFolder(folder);
  const auto before = State(folder);
  const RunResult result = RunBinary(folder.path(), {"check"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The one comparison of the entire output, from the banner on. It fixes the order of the five
  // files and the blank lines around them, which a search for single lines cannot do.
  EXPECT_EQ(result.out,
            Banner() +
                Lines({"", "Checking The Game's Data Files In This Folder.", "",
                       "KARVELON.DAT  User File: 924 Bytes, 3 Records",
                       "KARVELON.$$$  Yesterday's Copy: 924 Bytes, 3 Records",
                       "KARVELON.OLD  Backup Of The Last Delete: 924 Bytes, 3 Records",
                       "KARVELON.CHP  Champion File: 1164 Bytes, 1 Record",
                       "KARVELON.TTC  Top-Ten File: 380 Bytes, 10 Entries", "", Closing(0, 0, 0)}));
  EXPECT_EQ(State(folder), before);
}

TEST(CheckTest, AFolderWithoutAUserFileIsLeftWithout) {
  TempFolder folder;
  const RunResult result = RunBinary(folder.path(), {"check"});
  // Even a missing user file is no failure here.
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(HasLine(result.out, "KARVELON.DAT  User File: Missing")) << result.out;
  EXPECT_TRUE(folder.Snapshot().empty());
  // State lists every entry of the directory, so an empty subfolder or a link left behind would
  // fail this too.
  EXPECT_TRUE(State(folder).empty());
}

// An export that begins after CHECK's first look at the folder writes its page while CHECK reads
// the folder; it may end again before CHECK is done. Neither is an interrupted export.
TEST(CheckTest, APageOfAnExportBegunDuringTheCheckIsNoLeftover) {
  // The two ways the race can end, told apart by what the second look at the folder's holder
  // finds.
  struct Case {
    const char* what;
    bool ended_before_the_second_look;
    std::string finding;  // empty: none
    std::string closing;
  };
  const Case kCases[] = {
      {"it still runs", false, "Note: K7QX2M9A.~TX Belongs To The Run Working In This Folder.",
       Closing(0, 1, 0)},
      {"it has ended, and its page is gone", true, "", Closing(0, 0, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    MakeCleanFolder(folder);
    LockHolder exporter;
    exporter.pid = 4242;
    exporter.command = "kvmaint export MARY";
    int looks = 0;
    bool runs = false;
    testing::FaultyFileSystem::Options options;
    // Stands in for the question who holds the folder. The first call answers nobody and lets the
    // export begin; a later call either names the exporter or, if the export has ended, takes its
    // page away and answers nobody again.
    options.folder_holder = [&]() -> std::optional<LockHolder> {
      if (++looks == 1) {
        runs = true;  // it begins just after this look
        return std::nullopt;
      }
      if (c.ended_before_the_second_look) {
        std::filesystem::remove(folder.PathOf("K7QX2M9A.~TX"));
        return std::nullopt;
      }
      return exporter;
    };
    // Called as CHECK works on the files. The first call after the export has begun writes the
    // page, so it appears between the two looks.
    options.on_operation = [&](int) {
      if (runs && !folder.Has("K7QX2M9A.~TX")) {
        folder.Write("K7QX2M9A.~TX", "half a page");
      }
      // If the export is to end, it stops counting as running once its page is written. Otherwise
      // the next operation after the second look would find the page gone and write it again.
      runs = runs && !c.ended_before_the_second_look;
    };
    // Runs inside the test process, because the hooks work on this function's own variables.
    const RunResult result = testing::RunInProcess(folder, {"check"}, "", options);
    EXPECT_EQ(result.status, 0) << result.out;
    // Both answers depend on the count of looks: with one look the page would be judged on stale
    // knowledge, and the second outcome would never be played.
    EXPECT_EQ(looks, 2);
    // The closing line cannot trip this search, because a count of 0 reads "0 Need Attention"
    // without the s.
    EXPECT_EQ(result.out.find("Needs Attention"), std::string::npos) << result.out;
    if (!c.finding.empty()) {
      EXPECT_TRUE(HasLine(result.out, c.finding)) << result.out;
    }
    EXPECT_TRUE(result.out.ends_with("\r\n" + c.closing + "\r\n")) << result.out;
  }
}

// What CHECK calls a value a page cannot show whole is exactly what EXPORT writes a note for.
TEST(CheckTest, NamesTheRecordsThatExportWritesNotesFor) {
  struct Value {
    const char* what;
    std::function<void(UserRecord&)> set;
  };
  // No expected result is given with the values; EXPORT's own output decides. Pairs such as 99 and
  // 100 or -9999 and -10000 lie on either side of a limit.
  const Value kValues[] = {
      {"plain", [](UserRecord&) {}},
      {"days played -10000", [](UserRecord& u) { u.SetDaysPlayed(-10000); }},
      {"days played -9999", [](UserRecord& u) { u.SetDaysPlayed(-9999); }},
      {"hands played 100", [](UserRecord& u) { u.SetHandsPlayed(3, 100); }},
      {"hands played 99", [](UserRecord& u) { u.SetHandsPlayed(3, 99); }},
      {"hands allowed -1", [](UserRecord& u) { u.SetHandsAllowed(1, -1); }},
      {"extra days -1", [](UserRecord& u) { u.SetExtraDaysPlayedToday(-1); }},
      {"extra days -10", [](UserRecord& u) { u.SetExtraDaysPlayedToday(-10); }},
      {"daily score -32768", [](UserRecord& u) { u.SetDailyScore(31, -32768); }},
      {"played today -1", [](UserRecord& u) { u.SetPlayedToday(2, -1); }},
  };
  for (const Value& v : kValues) {
    SCOPED_TRACE(v.what);
    TempFolder folder;
    MakeCleanFolder(folder);
    std::vector<UserRecord> users = MakeUsers(kPlayers);
    // Record #2 is JOHN SMITH, the player exported below.
    v.set(users[1]);
    PutAll(folder, users);
    // CHECK goes first, so it sees the folder before EXPORT has written anything into it.
    const RunResult check = RunBinary(folder.path(), {"check"});
    const RunResult exported = RunBinary(folder.path(), {"export", "john", "smith"});
    // A failed export would print no note and pass for a value that fits, so the test stops here.
    ASSERT_EQ(exported.status, 0) << exported.out;
    const bool noted = exported.out.find(" Of Record #2 Holds ") != std::string::npos;
    // Compares two yes-or-no answers: it fails if CHECK reports a value that EXPORT shows whole,
    // and also if it misses one that EXPORT notes.
    EXPECT_EQ(HasLine(check.out,
                      "Note: KARVELON.DAT: Record #2 Holds Values A Page Cannot Show Whole; "
                      "EXPORT Names Them."),
              noted)
        << check.out << exported.out;
  }
}

// While a deletion waits at its question, its folder's temporaries are its own.
// In a file of several blocks, the records that lose something are found wherever they stand
// among the records tested together: first or last of a few, of a block, of the file.
TEST(CheckTest, FindsEveryRecordThatLosesSomethingInALargeFile) {
  std::vector<UserRecord> users = MakeUsers(NumberedPlayers(500));
  // Numbers count from 1 as in the report, hence the n - 1 below. Neighbours must come out as
  // ranges, and #500 is the last record of the file.
  for (int n : {32, 33, 212, 213, 500}) {
    users[static_cast<size_t>(n - 1)].SetHandsPlayed(3, 100);
  }
  for (int n : {65, 96, 424, 425}) {
    std::string name = "PLAYER " + std::to_string(n);
    // Index 6 is the blank after PLAYER, so "PLAYER 65" becomes PLAYER, a line feed and 65. The
    // number stays in the name and keeps it unique.
    name[6] = '\n';
    users[static_cast<size_t>(n - 1)].SetFullName(name);
  }
  TempFolder folder;
  MakeCleanFolder(folder);
  PutAll(folder, users);
  const RunResult check = RunBinary(folder.path(), {"check"});
  EXPECT_TRUE(HasLine(check.out,
                      "Note: KARVELON.DAT: Records #32-#33, #212-#213, #500 Hold Values A Page "
                      "Cannot Show Whole; EXPORT Names Them."))
      << check.out;
  // Searched as a piece of a line, since only the record numbers matter here and the rest of the
  // wording is tested above.
  EXPECT_NE(check.out.find("KARVELON.DAT: Records #65, #96, #424-#425 Hold "), std::string::npos)
      << check.out;
}

TEST(CheckTest, APipeGetsControlBytesEscaped) {
  TempFolder folder;
  const std::string head = WithHostileBackupName(folder);
  const RunResult result = RunBinary(folder.path(), {"check"});
  // Through a pipe each control byte becomes a backslash, an x and two hex digits as plain text:
  // ESC gives \x1B and LF gives \x0A. The note thus stays on one line, which HasLine needs to find
  // it.
  EXPECT_TRUE(HasLine(result.out, head + "EVIL\\x1B[2J\\x0AX (RESTORE Would Bring Them Back)."))
      << result.out;
}

}  // namespace
}  // namespace kvmaint
