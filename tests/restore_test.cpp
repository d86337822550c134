// RESTORE exchanges the backup and the user file: it undoes the last deletion, and a second
// RESTORE undoes the first.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "entry/entry.h"
#include "platform/editor.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/local_time.h"
#include "support/fake_console.h"
#include "support/run.h"
#include "support/system_calls.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::Bytes;
using testing::FaultyFileSystem;
using testing::kUnprivilegedUser;
using testing::Lines;
using testing::MakeUser;
using testing::NumberedPlayers;
using testing::Players;
using testing::RunBinary;
using testing::RunInProcess;
using testing::RunResult;
using testing::TempFolder;

using Files = std::map<std::string, std::string>;

const std::string kAborted = "Restore Aborted, Nothing Changed.";
const std::string kQuestion = "Restore KARVELON.OLD As KARVELON.DAT [Y]es / [N]o";
const std::string kKeptTail =
    ", Left By An Interrupted Deletion Or Restore: It May Hold The Only Copy Of A Backup.";

const std::string kFour = Players({"ANN LEE", "JOHN SMITH", "MARY JONES", "BOB KING"});

void Put(const TempFolder& folder, const Files& files) {
  for (const auto& [name, bytes] : files) {
    folder.Write(name, bytes);
  }
}

// The file time of a whole second since 1970.
std::filesystem::file_time_type FileTime(std::time_t seconds) {
  return std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
}

std::filesystem::file_time_type Modified(const TempFolder& folder, const std::string& name) {
  return std::filesystem::last_write_time(folder.PathOf(name));
}

void SetModified(const TempFolder& folder, const std::string& name, std::time_t seconds) {
  std::filesystem::last_write_time(folder.PathOf(name), FileTime(seconds));
}

std::string LocalTime(std::time_t seconds) {
  std::tm local{};
  char text[32];
  ToLocalTime(seconds, local);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

uint64_t Inode(const TempFolder& folder, const std::string& name) {
  std::optional<FileInfo> info = MakeRealFileSystem(folder.path())->LinkStat(name);
  EXPECT_TRUE(info.has_value()) << name;
  return info ? info->inode : 0;
}

// A file's record count as RESTORE shows it, with the bytes of a partial last record if any;
// a count of 1 in the singular.
std::string Counted(int records, int partial_bytes) {
  return std::to_string(records) + (records == 1 ? " Record" : " Records") +
         (partial_bytes == 0 ? ""
                             : " And " + std::to_string(partial_bytes) +
                                   (partial_bytes == 1 ? " Byte Of A Partial Last Record"
                                                       : " Bytes Of A Partial Last Record"));
}

// What RESTORE shows before its question, with the files last changed at these times.
std::string WhatChanges(int backup_records, std::time_t backup_time, int user_records,
                        std::time_t user_time, const std::string& back, const std::string& gone,
                        int differing, int backup_partial = 0, int user_partial = 0) {
  return Lines({"",
                "KARVELON.OLD: " + Counted(backup_records, backup_partial) + ", Last Changed " +
                    LocalTime(backup_time),
                "KARVELON.DAT: " + Counted(user_records, user_partial) + ", Last Changed " +
                    LocalTime(user_time),
                "", "Back In KARVELON.DAT After The Restore: " + back,
                "No Longer In KARVELON.DAT After The Restore: " + gone,
                std::to_string(differing) +
                    (differing == 1 ? " Record At The Same Number Differs Between The Two Files."
                                    : " Records At The Same Number Differ Between The Two Files."),
                "", "Every Change Made To KARVELON.DAT Since The Deletion Will Be Undone.",
                "Stop The Game Before You Answer, So That It Writes To Neither File.", "",
                kQuestion});
}

const std::string kDone =
    Lines({"", "KARVELON.OLD Has Been Restored As KARVELON.DAT.",
           "The Former KARVELON.DAT Is Now KARVELON.OLD: RESTORE Again Undoes This Restore."});

TEST(Restore, UndoesTheDeletionAndASecondRestoreUndoesTheFirst) {
  TempFolder folder;
  folder.Write(kUserFile, kFour);
  ASSERT_EQ(RunBinary(folder.path(), {"delete", "john", "smith"}, "Y").status, 0);
  const std::string deleted = folder.Read(kUserFile);
  ASSERT_EQ(folder.Snapshot(), (Files{{kUserFile, deleted}, {kBackupFile, kFour}}));
  // Times a day apart, so that a swap of the two shows.
  const std::time_t backup_time = 1'700'000'000;
  const std::time_t user_time = backup_time + 86'400 + 3'661;
  SetModified(folder, kBackupFile, backup_time);
  SetModified(folder, kUserFile, user_time);
  const Files after_deletion = folder.Snapshot();
  // JOHN SMITH was record 2: records 2 and 3 differ, record 4 is in the backup only.
  const std::string shown = WhatChanges(4, backup_time, 3, user_time, "JOHN SMITH", "Nobody", 3);

  for (const std::string keys : {"N", "n", "x\rq", ""}) {
    SCOPED_TRACE("answered \"" + keys + "\"");
    const RunResult declined = RunBinary(folder.path(), {"restore"}, keys);
    EXPECT_EQ(declined.status, 0);
    EXPECT_EQ(declined.err, "");
    EXPECT_EQ(declined.out, Banner() + shown + Lines({"", kAborted}));
    EXPECT_EQ(folder.Snapshot(), after_deletion);
    for (const auto& [name, time] : {std::pair{kBackupFile, backup_time}, {kUserFile, user_time}}) {
      EXPECT_TRUE(Modified(folder, name) == FileTime(time)) << name;
    }
  }

  const RunResult restored = RunBinary(folder.path(), {"restore"}, "Y");
  EXPECT_EQ(restored.status, 0);
  EXPECT_EQ(restored.err, "");
  EXPECT_EQ(restored.out, Banner() + shown + kDone);
  EXPECT_EQ(folder.Snapshot(), (Files{{kUserFile, kFour}, {kBackupFile, deleted}}));

  const RunResult again = RunBinary(folder.path(), {"restore"}, "y");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(
      again.out,
      Banner() + WhatChanges(3, user_time, 4, backup_time, "Nobody", "JOHN SMITH", 3) + kDone);
  EXPECT_EQ(folder.Snapshot(), after_deletion);
}

// DELETE copies whole records only and leaves a partial last record in the backup: RESTORE
// takes either file as it is, and says so in CHECK's words.
TEST(Restore, ExchangesFilesWithAPartialLastRecordAsTheyAre) {
  TempFolder folder;
  folder.Write(kUserFile, kFour + "ABCD");
  ASSERT_EQ(RunBinary(folder.path(), {"delete", "john", "smith"}, "Y").status, 0);
  // The game began a record of its own since.
  const std::string deleted = folder.Read(kUserFile) + "xy";
  folder.Write(kUserFile, deleted);
  const std::time_t backup_time = 1'700'000'000;
  const std::time_t user_time = backup_time + 86'400;
  SetModified(folder, kBackupFile, backup_time);
  SetModified(folder, kUserFile, user_time);
  const RunResult restored = RunBinary(folder.path(), {"restore"}, "Y");
  EXPECT_EQ(restored.status, 0);
  EXPECT_EQ(restored.err, "");
  EXPECT_EQ(restored.out,
            Banner() + WhatChanges(4, backup_time, 3, user_time, "JOHN SMITH", "Nobody", 3, 4, 2) +
                kDone);
  EXPECT_EQ(folder.Snapshot(), (Files{{kUserFile, kFour + "ABCD"}, {kBackupFile, deleted}}));
}

// Every count of the summary at 0, 1 and 2, the singular for 1 only: n records in each file,
// n bytes of a partial record after the user file's, n records that differ. Control bytes of a
// stored name are escaped into a pipe, as CHECK escapes them, so that no line breaks.
TEST(Restore, EveryCountOfOneTakesTheSingularAndNamesAreEscapedIntoAPipe) {
  const std::vector<std::vector<std::string>> kLines = {
      {"KARVELON.OLD: 0 Records, Last Changed ", "KARVELON.DAT: 0 Records, Last Changed ",
       "Back In KARVELON.DAT After The Restore: Nobody",
       "0 Records At The Same Number Differ Between The Two Files."},
      {"KARVELON.OLD: 1 Record, Last Changed ",
       "KARVELON.DAT: 1 Record And 1 Byte Of A Partial Last Record, Last Changed ",
       "Back In KARVELON.DAT After The Restore: ANN\\x0ALEE 1",
       "1 Record At The Same Number Differs Between The Two Files."},
      {"KARVELON.OLD: 2 Records, Last Changed ",
       "KARVELON.DAT: 2 Records And 2 Bytes Of A Partial Last Record, Last Changed ",
       "Back In KARVELON.DAT After The Restore: ANN\\x0ALEE 1, ANN\\x0ALEE 2",
       "2 Records At The Same Number Differ Between The Two Files."},
  };
  for (size_t n = 0; n <= 2; ++n) {
    SCOPED_TRACE(n);
    std::vector<UserRecord> backup;
    std::vector<UserRecord> users;
    for (size_t i = 1; i <= n; ++i) {
      backup.push_back(MakeUser("ANN\nLEE " + std::to_string(i)));
      users.push_back(MakeUser("PLAYER " + std::to_string(i)));
    }
    TempFolder folder;
    Put(folder, {{kBackupFile, Bytes(backup)}, {kUserFile, Bytes(users) + std::string(n, 'x')}});
    const RunResult result = RunBinary(folder.path(), {"restore"}, "N");
    for (const std::string& line : kLines[n]) {
      EXPECT_NE(result.out.find("\r\n" + line), std::string::npos) << line << "\nin:\n"
                                                                   << result.out;
    }
    for (size_t at = 0; (at = result.out.find('\n', at)) != std::string::npos; ++at) {
      EXPECT_EQ(result.out[at - 1], '\r') << "a line broken at " << at << " in:\n" << result.out;
    }
    EXPECT_EQ(folder.Read(kBackupFile), Bytes(backup));
  }
}

TEST(Restore, ShowsWhatChangesRecordByRecord) {
  const std::vector<std::string> many = NumberedPlayers(20);
  std::vector<UserRecord> scored = {MakeUser("ANN LEE", 1), MakeUser("JOHN SMITH", 2)};
  // The bytes are taken before the score is set, so the backup holds the 1234 and the user file
  // does not. The names agree, and one record differs.
  std::string rescored = Bytes(scored);
  scored[1].SetDailyScore(3, 1234);
  // The same four players in the other order, one of them padded with NULs, one stored after
  // blanks.
  std::vector<UserRecord> reversed = {MakeUser("DORA", 1), MakeUser("CARL", 2),
                                      MakeUser("  BEA", 3), MakeUser("ANN", 4)};
  // The length 5 keeps the two NULs in the string; without it the name would end at the first one.
  // The names must match after trimming, although the stored bytes differ.
  reversed[3].SetFullName(std::string("ANN\0\0", 5));
  // ANN twice in the backup: the first ANN beside another score in the user file, the second
  // found only by the whole file.
  std::vector<UserRecord> twice = {MakeUser("ANN", 1), MakeUser("BEA", 2), MakeUser("ANN", 3)};
  std::vector<UserRecord> once = {MakeUser("ANN", 1), MakeUser("BEA", 2)};
  // Record 1 now differs by its score and record 3 is in the backup alone, which gives the 2 in
  // the table. The second ANN is not listed as coming back, because the user file already has an
  // ANN.
  once[0].SetDailyScore(4, 77);
  // Files of several blocks of the scan: the first player deleted, and another where a block
  // of the user file begins, so that the names move one place, then two; one player came since.
  const std::vector<std::string> hundreds = NumberedPlayers(500);
  // Leaving out the first name puts PLAYER 2 at index 0, so index 211 holds PLAYER 213. With NEW
  // ONE at the end there are 499 names against 500, and no number holds the same player in both
  // files, so all 500 differ.
  std::vector<std::string> hundreds_since(hundreds.begin() + 1, hundreds.end());
  hundreds_since.erase(hundreds_since.begin() + 211);  // PLAYER 213
  hundreds_since.push_back("NEW ONE");
  struct Case {
    const char* what;
    std::string backup;
    std::string users;
    std::string back;
    std::string gone;
    int differing;
  };
  // A number that exists in one file alone counts as differing. Against 20 players, the single ANN
  // LEE gives 1 + 19 = 20. With XAVER gone and YVES added, records 2, 3 and 4 differ and ANN at 1
  // does not. Names are listed in file order, 18 at most, and the rest become a count: 20 gives 18
  // names "And 2 More".
  const Case cases[] = {
      {"two deleted players in files of several blocks", Players(hundreds), Players(hundreds_since),
       "PLAYER 1, PLAYER 213", "NEW ONE", 500},
      // A score the game wrote since the deletion is a change the restore undoes.
      {"same players, one score differs", Bytes(scored), rescored, "Nobody", "Nobody", 1},
      {"a screen of names, then a count", Players({"ANN LEE"}), Players(many), "ANN LEE",
       "PLAYER 1, PLAYER 2, PLAYER 3, PLAYER 4, PLAYER 5, PLAYER 6, PLAYER 7, PLAYER 8, "
       "PLAYER 9, PLAYER 10, PLAYER 11, PLAYER 12, PLAYER 13, PLAYER 14, PLAYER 15, PLAYER 16, "
       "PLAYER 17, PLAYER 18 And 2 More",
       20},
      {"empty files", "", "", "Nobody", "Nobody", 0},
      {"a deleted player, and one who came since", Players({"ANN", "XAVER", "BEA", "CARL"}),
       Players({"ANN", "BEA", "CARL", "YVES"}), "XAVER", "YVES", 3},
      {"players far from their places", Players({"ANN", "BEA", "CARL", "DORA"}), Bytes(reversed),
       "Nobody", "Nobody", 4},
      {"a name twice in the backup", Bytes(twice), Bytes(once), "Nobody", "Nobody", 2},
      // XAVER is far from his place in both files, and found among the other's such names.
      {"a player far from his place, among others", Players({"ANN", "XAVER", "BEA", "CARL"}),
       Players({"ZED", "YVES", "WALT", "VIC", "XAVER"}), "ANN, BEA, CARL", "ZED, YVES, WALT, VIC",
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Put(folder, {{kBackupFile, c.backup}, {kUserFile, c.users}});
    // Both times are fixed, because the summary prints them and the expected text has to be known
    // before the run.
    SetModified(folder, kBackupFile, 1'600'000'000);
    SetModified(folder, kUserFile, 1'600'000'000);
    const RunResult result = RunBinary(folder.path(), {"restore"}, "N");
    EXPECT_EQ(result.out,
              Banner() +
                  WhatChanges(static_cast<int>(c.backup.size() / UserRecord::kSize), 1'600'000'000,
                              static_cast<int>(c.users.size() / UserRecord::kSize), 1'600'000'000,
                              c.back, c.gone, c.differing) +
                  Lines({"", kAborted}));
  }
}

// How a case makes its folder, beyond plain files.
using Prepare = void (*)(const TempFolder&);

void Symlink(const std::string& target, const std::string& path) {
  std::filesystem::create_symlink(target, path);
}

// One record past the format's limit, as a file with holes.
void Oversized(const TempFolder& folder, const std::string& name) {
  folder.Write(name, "");
  std::filesystem::resize_file(folder.PathOf(name), 32'768 * uintmax_t{UserRecord::kSize});
}

TEST(Restore, RefusesWhatItCannotExchangeAndChangesNothing) {
  struct Case {
    const char* what;
    Files files;
    Prepare prepare;
    std::string refusal;
  };
  const std::string three = Players({"ANN LEE", "JOHN SMITH", "MARY JONES"});
  const Case cases[] = {
      {"no backup",
       {{kUserFile, three}},
       nullptr,
       "KARVELON.OLD Not Found: There Is No Deletion To Undo."},
      {"no user file",
       {{kBackupFile, three}},
       nullptr,
       "KARVELON.DAT Not Found: Nothing To Exchange The Backup With."},
      {"backup over the limit",
       {{kUserFile, three}},
       [](const TempFolder& folder) { Oversized(folder, kBackupFile); },
       "KARVELON.OLD Holds More Than The 32767 Records Its Format Allows."},
      {"user file over the limit",
       {{kBackupFile, three}},
       [](const TempFolder& folder) { Oversized(folder, kUserFile); },
       "KARVELON.DAT Holds More Than The 32767 Records Its Format Allows."},
      {"backup a link",
       {{kUserFile, three}, {"SAVED.OLD", three}},
       [](const TempFolder& folder) { Symlink("SAVED.OLD", folder.PathOf(kBackupFile)); },
       "KARVELON.OLD Is A Link, Not A File Of Its Own."},
      {"user file a link",
       {{kBackupFile, three}, {"GAME.DAT", three}},
       [](const TempFolder& folder) { Symlink("GAME.DAT", folder.PathOf(kUserFile)); },
       "KARVELON.DAT Is A Link, Not A File Of Its Own."},
      {"user file a link to nothing",
       {{kBackupFile, three}},
       [](const TempFolder& folder) { Symlink("NOWHERE.DAT", folder.PathOf(kUserFile)); },
       "KARVELON.DAT Is A Link, Not A File Of Its Own."},
      // A folder, a pipe or a device under either name is a failure, not a refusal: see
      // HostileInput.DataFileNamesThatAreNoFiles.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Put(folder, c.files);
    if (c.prepare != nullptr) {
      c.prepare(folder);
    }
    const Files before = folder.Snapshot();
    // A question it should not ask would read this answer.
    const RunResult result = RunBinary(folder.path(), {"restore"}, "Y");
    testing::ExpectRun(result, {"", c.refusal, "", kAborted});
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

TEST(Restore, TakesFilesAtTheFormatsLimit) {
  TempFolder folder;
  folder.Write(kUserFile, Players({"ANN LEE"}));
  folder.Write(kBackupFile, "");
  std::filesystem::resize_file(folder.PathOf(kBackupFile), 32'767 * uintmax_t{UserRecord::kSize});
  const RunResult result = RunBinary(folder.path(), {"restore"}, "Y");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("KARVELON.OLD: 32767 Records"), std::string::npos) << result.out;
  EXPECT_TRUE(result.out.ends_with(kDone)) << result.out;
  EXPECT_EQ(folder.Read(kBackupFile), Players({"ANN LEE"}));
}

// As root, mode 444 stops nothing: the run drops to an ordinary user, who owns the files.
TEST(Restore, AFileTheUserMayNotWriteIsAFailure) {
  if (!testing::RunsAsRoot()) {
    GTEST_SKIP() << "needs root, to run the tool as another user";
  }
  for (const std::string& read_only : {kBackupFile, kUserFile}) {
    SCOPED_TRACE(read_only);
    TempFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0777));
    Put(folder, {{kBackupFile, kFour}, {kUserFile, Players({"ANN LEE"})}});
    for (const std::string& name : {kBackupFile, kUserFile}) {
      ASSERT_TRUE(testing::ChangeOwner(folder.PathOf(name), kUnprivilegedUser));
    }
    std::filesystem::permissions(folder.PathOf(read_only), std::filesystem::perms(0444));
    if (const std::string why = testing::WhyUserCannotRunIn(folder.path()); !why.empty()) {
      GTEST_SKIP() << why;
    }
    const Files before = folder.Snapshot();
    const RunResult result = RunBinary(folder.path(), {"restore"}, "Y", {}, kUnprivilegedUser);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, Banner());
    EXPECT_EQ(result.err, "kvmaint: cannot write " + read_only + ": Permission denied\n");
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

TEST(Restore, NamesAndKeepsTheLeftoverOfAnInterruptedRun) {
  // Two names with the same ending: one made from the tool's own file name, one with another stem.
  // The ending alone must be enough for a file to be named and kept, and its contents do not
  // matter, as the second is no set of records.
  const Files leftovers = {{"KARVELON.~OL", Players({"OLD PLAYER"})},
                           {"Q7Z0P1MX.~OL", "the only copy of a backup"}};
  const std::string kept =
      Lines({"", "Kept KARVELON.~OL" + kKeptTail, "", "Kept Q7Z0P1MX.~OL" + kKeptTail});
  struct Case {
    const char* what;
    Files files;
    std::string out;  // after the Kept lines
    Files after;
  };
  const std::string one = Players({"ANN LEE"});
  const Case cases[] = {
      {"and restores",
       {{kBackupFile, kFour}, {kUserFile, one}},
       "",
       {{kBackupFile, one}, {kUserFile, kFour}}},
      // What a restore killed between its renames leaves: the former user file under its
      // temporary name only.
      {"with no backup to restore",
       {{kUserFile, one}},
       Lines({"", "KARVELON.OLD Not Found: There Is No Deletion To Undo.", "", kAborted}),
       {{kUserFile, one}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Put(folder, c.files);
    Put(folder, leftovers);
    const RunResult result = RunBinary(folder.path(), {"restore"}, "Y");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Just the beginning is compared, because the case that restores goes on with a summary
    // showing the times at which the files were written.
    EXPECT_TRUE(result.out.starts_with(Banner() + kept + c.out)) << result.out;
    // The leftovers are expected back byte for byte beside the result. Their names differ from the
    // two in after, so insert drops nothing.
    Files expected = leftovers;
    expected.insert(c.after.begin(), c.after.end());
    EXPECT_EQ(folder.Snapshot(), expected);
  }
}

TEST(Restore, ExchangesTheFilesInEachWayTheFileSystemAllows) {
  struct Case {
    const char* what;
    bool refuse_exchange;
    bool refuse_links;
    bool temporary_name;  // whether a second name for the user file exists at some moment
    bool same_file;       // the former user file itself becomes the backup, not a copy
  };
  const Case cases[] = {
      {"in one step", false, false, false, true},
      {"through a hard link", true, false, true, true},
      {"through a flushed copy", true, true, true, false},
  };
  const std::string one = Players({"ANN LEE"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.refuse_exchange && !testing::RealFileSystemExchanges()) {
      continue;  // the system takes the next way at once, which the next case tests
    }
    TempFolder folder;
    Put(folder, {{kBackupFile, kFour}, {kUserFile, one}});
    const uint64_t user_file = Inode(folder, kUserFile);
    const uint64_t backup = Inode(folder, kBackupFile);
    bool temporary_seen = false;
    FaultyFileSystem::Options options;
    options.refuse_exchange = c.refuse_exchange;
    options.refuse_links = c.refuse_links;
    options.on_operation = [&](int) {
      for (const auto& [name, bytes] : folder.Snapshot()) {
        temporary_seen = temporary_seen || name.ends_with(".~OL");
      }
      EXPECT_TRUE(folder.Has(kUserFile) &&
                  (folder.Read(kUserFile) == one || folder.Read(kUserFile) == kFour));
    };
    const RunResult result = RunInProcess(folder, {"restore"}, "y", options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with(kDone)) << result.out;
    EXPECT_EQ(folder.Snapshot(), (Files{{kBackupFile, one}, {kUserFile, kFour}}));
    EXPECT_EQ(temporary_seen, c.temporary_name);
    EXPECT_EQ(Inode(folder, kUserFile), backup);
    EXPECT_EQ(Inode(folder, kBackupFile) == user_file, c.same_file);
  }
}

// Stands in for the editor that RunKvmaint requires. A restore has no use for one, so a call
// throws Failure instead of opening anything.
class NoEditor : public Editor {
 public:
  void Edit(const std::string&) override { throw Failure("the restore runs no editor"); }
};

// A folder that a case-blind system filled: the files keep their own names in every way.
TEST(Restore, KeepsTheNamesAsTheFolderStoresThem) {
  const std::string one = Players({"ANN LEE"});
  for (bool refuse_links : {false, true}) {
    for (bool refuse_exchange : {false, true}) {
      SCOPED_TRACE(std::string(refuse_exchange ? "without" : "with") + " exchange, " +
                   (refuse_links ? "without" : "with") + " links");
      TempFolder folder;
      // The names are stored in another case than the program asks for, so each rename has to use
      // the stored spelling; otherwise a second file would appear beside the old one.
      Put(folder, {{"karvelon.old", kFour}, {"Karvelon.Dat", one}});
      FaultyFileSystem::Options options;
      options.refuse_exchange = refuse_exchange;
      options.refuse_links = refuse_links;
      // The refusals wrap the case-folding layer, which wraps the real file system, so a refused
      // operation does not reach the layers below. The test builds this chain itself and therefore
      // calls RunKvmaint directly.
      FaultyFileSystem fs(MakeCaseFoldingFileSystem(MakeRealFileSystem(folder.path())), options);
      testing::FakeConsole console("y");
      NoEditor editor;
      EXPECT_EQ(RunKvmaint({"restore"}, fs, console, editor), 0) << console.err();
      EXPECT_TRUE(console.out().ends_with(kDone)) << console.out();
      EXPECT_EQ(folder.Snapshot(), (Files{{"karvelon.old", one}, {"Karvelon.Dat", kFour}}));
    }
  }
}

// The game, or another program, changes a file between the question and the exchange.
TEST(Restore, RefusesWhenAFileChangedWhileTheQuestionWaited) {
  struct Case {
    const char* what;
    std::string name;  // the file changed
    bool replaced;     // by a new file of the same bytes; else grown by a record
  };
  const Case cases[] = {
      {"backup replaced", kBackupFile, true},
      {"backup grown", kBackupFile, false},
      {"user file replaced", kUserFile, true},
      {"user file grown", kUserFile, false},
  };
  const Files files = {{kBackupFile, kFour}, {kUserFile, Players({"ANN LEE"})}};
  // A declined run's operations end at the question: the next one comes after the answer.
  // The two runs' summaries show the files' times: both folders get the same ones, so that a
  // second passing between the runs changes nothing.
  constexpr std::time_t kShownTime = 1766448000;
  TempFolder declined;
  Put(declined, files);
  for (const auto& [name, bytes] : files) {
    SetModified(declined, name, kShownTime);
  }
  const RunResult no = RunInProcess(declined, {"restore"}, "n");
  const int after_answer = static_cast<int>(no.operations.size()) + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Put(folder, files);
    for (const auto& [name, bytes] : files) {
      SetModified(folder, name, kShownTime);
    }
    const size_t grown = files.at(c.name).size() + UserRecord::kSize;
    FaultyFileSystem::Options options;
    options.on_operation = [&](int n) {
      if (n != after_answer) {
        return;
      }
      if (c.replaced) {
        folder.Write("NEW", files.at(c.name));
        std::filesystem::rename(folder.PathOf("NEW"), folder.PathOf(c.name));
      } else {
        std::filesystem::resize_file(folder.PathOf(c.name), static_cast<uintmax_t>(grown));
      }
    };
    const RunResult result = RunInProcess(folder, {"restore"}, "y", options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              no.out.substr(0, no.out.size() - Lines({"", kAborted}).size()) +
                  Lines({"", c.name + " Changed While Restoring, Nothing Changed. Run It Again."}));
    Files expected = files;
    expected[c.name] = folder.Read(c.name);
    EXPECT_EQ(expected[c.name].size(), c.replaced ? files.at(c.name).size() : grown);
    EXPECT_EQ(folder.Snapshot(), expected);
  }
}

}  // namespace
}  // namespace kvmaint
