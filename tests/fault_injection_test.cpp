// Every file operation of every writing command is failed in turn; whatever fails, the folder
// must hold either what it held before or what a clean run leaves, and the failure must be told.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_files.h"
#include "data/records.h"
#include "platform/editor.h"
#include "support/run.h"
#include "support/system_calls.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {
namespace {

using Files = std::map<std::string, std::string>;

constexpr std::string_view kUpdated = "Record Has Been Updated.";
constexpr std::string_view kDeleted = "'s Record Has Been Deleted.";
constexpr std::string_view kReset = "'s Record Has Been Reset To Previous Day.";
constexpr std::string_view kResetRefused = "Reset Aborted, Nothing Changed.";
constexpr std::string_view kPageWritten = "Record Written, Now Use ";
constexpr std::string_view kPagesWritten = "Record's Written, ";
constexpr std::string_view kRestored = "Has Been Restored As KARVELON.DAT.";

// The closing lines that say the work was done; none may follow a failure.
constexpr std::string_view kSuccessTexts[] = {kUpdated,     kDeleted,      kReset,
                                              kPageWritten, kPagesWritten, kRestored};

// The tool's temporary files end so; those of the first two kinds that a killed run left are
// removed by the next run, a former user file is kept.
constexpr std::string_view kRemovableTemporaries[] = {".~TX", ".~DA"};
constexpr std::string_view kKeptTemporary = ".~OL";

// The names that an error line may give: the files the operator knows.
constexpr std::string_view kKnownFiles[] = {"EXPORT.TXT",   "KARVELON.DAT", "KARVELON.OLD",
                                            "KARVELON.CHP", "KARVELON.TTC", "KARVELON.$$$"};

// The files a command's own open creates empty when they are missing.
constexpr std::string_view kCreatedDataFiles[] = {"KARVELON.DAT", "KARVELON.CHP", "KARVELON.TTC"};

// Every question of the commands ends so.
constexpr std::string_view kQuestion = "[Y]es / [N]o";

const std::string kEarlierPage = "An edited page that has not been imported yet.\r\n";

void Put(const TempFolder& folder, const Files& files) {
  for (const auto& [name, bytes] : files) {
    folder.Write(name, bytes);
  }
}

std::string ThreePlayers(int bob_seed = 2) {
  return Bytes<UserRecord>({MakeUser("ALICE", 1), MakeUser("BOB", bob_seed), MakeUser("CAROL", 3)});
}

ChampionRecord Champions(int seed) {
  ChampionRecord record;
  record.SetAllTimeChampionName("ALICE");
  record.SetAllTimeChampionScore(static_cast<int16_t>(900 + seed));
  record.SetLastMonthChampionName(seed % 2 == 0 ? "BOB" : "CAROL");
  record.SetLastMonthChampionScore(static_cast<int16_t>(400 + seed));
  for (int day = 1; day <= kDays; ++day) {
    record.SetDailyChampionRecordNumber(day, static_cast<int16_t>((day + seed) % 3 + 1));
    record.SetDailyChampionName(day, (day + seed) % 2 == 0 ? "ALICE" : "BOB");
    record.SetDailyChampionScore(day, static_cast<int16_t>(day * 10 + seed));
  }
  return record;
}

std::string TopTen(int seed) {
  const char* names[] = {"ALICE", "BOB", "CAROL", "DORA"};
  std::vector<TopTenEntry> entries(kTopTenRanks);
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    TopTenEntry& entry = entries[static_cast<size_t>(rank - 1)];
    entry.SetFullName(names[(rank + seed) % 4]);
    entry.SetScore(int64_t{12345} * (kTopTenRanks + 1 - rank) + seed);
  }
  return Bytes(entries);
}

// The page an export from these files writes, to be imported over different files.
std::string ExportedPage(const Files& files, const std::vector<std::string>& arguments) {
  TempFolder scratch;
  Put(scratch, files);
  RunResult result = RunInProcess(scratch, arguments);
  EXPECT_EQ(result.status, 0) << result.err;
  return scratch.Read("EXPORT.TXT");
}

Files UserImport() {
  return {{"KARVELON.DAT", ThreePlayers()},
          {"EXPORT.TXT", ExportedPage({{"KARVELON.DAT", ThreePlayers(9)}}, {"export", "bob"})}};
}

Files ChampionImport() {
  return {{"KARVELON.CHP", Bytes<ChampionRecord>({Champions(1)})},
          {"EXPORT.TXT", ExportedPage({{"KARVELON.CHP", Bytes<ChampionRecord>({Champions(2)})}},
                                      {"export", "champion"})}};
}

Files TopTenImport() {
  return {{"KARVELON.TTC", TopTen(1)},
          {"EXPORT.TXT", ExportedPage({{"KARVELON.TTC", TopTen(2)}}, {"export", "top-ten"})}};
}

// The user file ends in a partial record, which the page's record 4 is written over: a
// failed write must leave those bytes and the length as they were.
Files UserImportPastTheEnd() {
  const std::string four_players = ThreePlayers() + Bytes<UserRecord>({MakeUser("DORA", 4)});
  return {{"KARVELON.DAT", ThreePlayers() + std::string(100, '\x5A')},
          {"EXPORT.TXT", ExportedPage({{"KARVELON.DAT", four_players}}, {"export", "dora"})}};
}

Files ChampionImportIntoShortFile() {
  return {{"KARVELON.CHP", Bytes<ChampionRecord>({Champions(1)}).substr(0, 500)},
          {"EXPORT.TXT", ExportedPage({{"KARVELON.CHP", Bytes<ChampionRecord>({Champions(2)})}},
                                      {"export", "champion"})}};
}

Files TopTenImportIntoShortFile() {
  return {{"KARVELON.TTC", TopTen(1).substr(0, 100)},
          {"EXPORT.TXT", ExportedPage({{"KARVELON.TTC", TopTen(2)}}, {"export", "top-ten"})}};
}

Files Edit() {
  return {{"KARVELON.DAT", ThreePlayers()},
          {"KARVELON.CHP", Bytes<ChampionRecord>({Champions(1)})},
          {"KARVELON.TTC", TopTen(1)},
          {"EXPORT.TXT", kEarlierPage}};
}

Files Deletion() {
  return {{"KARVELON.DAT", ThreePlayers()}};
}

Files DeletionOverEarlierBackup() {
  return {{"KARVELON.DAT", ThreePlayers()},
          {"KARVELON.OLD", Bytes<UserRecord>({MakeUser("DORA", 4)})}};
}

// Left by deletions and an export that were killed: a half-built user file, a former user file
// (perhaps the only copy of a backup) and a half-written page.
Files DeletionAmongLeftovers() {
  return {{"KARVELON.DAT", ThreePlayers()},
          {"K3V9Q2ZA.~DA", "half a new user file"},
          {"KARVELON.~OL", Bytes<UserRecord>({MakeUser("DORA", 4)})}};
}

Files UserExportAmongLeftovers() {
  return {{"KARVELON.DAT", ThreePlayers()},
          {"EXPORT.TXT", kEarlierPage},
          {"Q0X1W2E3.~TX", "half a page"}};
}

// The user file after a deletion of BOB, the backup before it.
Files Restore() {
  return {{"KARVELON.DAT", Bytes<UserRecord>({MakeUser("ALICE", 1), MakeUser("CAROL", 3)})},
          {"KARVELON.OLD", ThreePlayers()}};
}

Files Reset() {
  return {{"KARVELON.DAT", ThreePlayers()}, {"KARVELON.$$$", ThreePlayers(5)}};
}

// The copy's record 2 is BOB's, the user file's record 2 now DORA's: the reset must refuse.
Files ResetOverAnotherPlayer() {
  return {{"KARVELON.DAT",
           Bytes<UserRecord>({MakeUser("ALICE", 1), MakeUser("DORA", 4), MakeUser("BOB", 2)})},
          {"KARVELON.$$$", ThreePlayers(5)}};
}

Files ResetIntoMissingUserFile() {
  return {{"KARVELON.$$$", ThreePlayers(5)}};
}

Files UserExport() {
  return {{"KARVELON.DAT", ThreePlayers()}, {"EXPORT.TXT", kEarlierPage}};
}

Files ChampionExport() {
  return {{"KARVELON.CHP", Bytes<ChampionRecord>({Champions(1)})}, {"EXPORT.TXT", kEarlierPage}};
}

Files TopTenExport() {
  return {{"KARVELON.TTC", TopTen(1)}, {"EXPORT.TXT", kEarlierPage}};
}

// What the operator types over a page in EDIT: `text` at `column` of `line`.
struct PageChange {
  int line = 0;  // 0: none, for the commands that run no editor
  int column = 0;
  std::string_view text;
};

struct Command {
  const char* name;
  Files (*fixture)();
  std::vector<std::string> arguments;
  std::string keys;  // the answer to the question, for a command that asks one
  bool refuse_links;
  std::string_view closing;  // the closing line of the clean run (a refusal writes nothing)
  PageChange edit = {};
  bool refuse_exchange = false;
  bool refuse_locks = false;  // the folder's own lock: the run takes the lock file
};

const Command kCommands[] = {
    {"UserImport", UserImport, {"import"}, "y", false, kUpdated},
    {"UserImportPastTheEnd", UserImportPastTheEnd, {"import"}, "y", false, kUpdated},
    {"ChampionImport", ChampionImport, {"import"}, "y", false, kUpdated},
    {"ChampionImportIntoShortFile", ChampionImportIntoShortFile, {"import"}, "y", false, kUpdated},
    {"TopTenImport", TopTenImport, {"import"}, "y", false, kUpdated},
    {"TopTenImportIntoShortFile", TopTenImportIntoShortFile, {"import"}, "y", false, kUpdated},
    {"UserEdit", Edit, {"edit", "bob"}, "y", false, kUpdated, {12, 33, "42     "}},
    {"UserEditIntoANewRecord", Edit, {"edit", "bob"}, "y", false, kUpdated, {10, 33, "4  "}},
    {"ChampionEdit", Edit, {"edit", "champion"}, "y", false, kUpdated, {11, 31, "777"}},
    {"TopTenEdit", Edit, {"edit", "top-ten"}, "y", false, kUpdated, {15, 55, "12.5"}},
    {"Delete", Deletion, {"delete", "bob"}, "y", false, kDeleted},
    {"DeleteWithoutLinks", Deletion, {"delete", "bob"}, "y", true, kDeleted},
    {"DeleteOverBackup", DeletionOverEarlierBackup, {"delete", "bob"}, "y", false, kDeleted},
    {"DeleteOverBackupWithoutLinks",
     DeletionOverEarlierBackup,
     {"delete", "bob"},
     "y",
     true,
     kDeleted},
    {"DeleteAmongLeftovers", DeletionAmongLeftovers, {"delete", "bob"}, "y", false, kDeleted},
    {"Restore", Restore, {"restore"}, "y", false, kRestored},
    {"RestoreWithoutExchange", Restore, {"restore"}, "y", false, kRestored, {}, true},
    {"RestoreWithoutExchangeOrLinks", Restore, {"restore"}, "y", true, kRestored, {}, true},
    {"Reset", Reset, {"reset", "bob"}, "y", false, kReset},
    {"ResetOverAnotherPlayer", ResetOverAnotherPlayer, {"reset", "bob"}, "", false, kResetRefused},
    {"ResetIntoMissingUserFile", ResetIntoMissingUserFile, {"reset", "bob"}, "y", false, kReset},
    {"UserExport", UserExport, {"export", "bob"}, "", false, kPageWritten},
    {"UserExportAmongLeftovers",
     UserExportAmongLeftovers,
     {"export", "bob"},
     "",
     false,
     kPageWritten},
    {"ChampionExport", ChampionExport, {"export", "champion"}, "", false, kPageWritten},
    {"TopTenExport", TopTenExport, {"export", "top-ten"}, "", false, kPagesWritten},
    // A folder that refuses its own lock, links and the exchange, as a network folder without a
    // lock service may.
    {"UserImportWithoutLocks", UserImport, {"import"}, "y", false, kUpdated, {}, false, true},
    {"DeleteWithoutLocksOrLinks",
     Deletion,
     {"delete", "bob"},
     "y",
     true,
     kDeleted,
     {},
     false,
     true},
    {"RestoreWithoutLocksExchangeOrLinks",
     Restore,
     {"restore"},
     "y",
     true,
     kRestored,
     {},
     true,
     true},
    {"UserExportWithoutLocks",
     UserExport,
     {"export", "bob"},
     "",
     false,
     kPageWritten,
     {},
     false,
     true},
};

void PrintTo(const Command& command, std::ostream* out) {
  *out << command.name;
}

bool HasSuccessText(std::string_view text) {
  for (std::string_view success : kSuccessTexts) {
    if (text.find(success) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool IsRemovableTemporary(std::string_view name) {
  for (std::string_view extension : kRemovableTemporaries) {
    if (EndsWith(name, extension)) {
      return true;
    }
  }
  return false;
}

// The folder without the removable leftovers that were there before the run: removing them
// early or not at all loses nothing.
Files WithoutLeftovers(Files files, const Files& before) {
  for (const auto& [name, bytes] : before) {
    if (IsRemovableTemporary(name)) {
      files.erase(name);
    }
  }
  return files;
}

// A failed existence test answers "absent", which is the specified meaning of such a failure.
bool IsExistenceTest(std::string_view operation) {
  return StartsWith(operation, "stat ") || StartsWith(operation, "lstat ");
}

// The folder as the command left it, an empty data file that its own open created left out.
Files StateAfterRun(const TempFolder& folder, const Files& before) {
  Files state = folder.Snapshot();
  for (std::string_view name : kCreatedDataFiles) {
    auto it = state.find(std::string(name));
    if (it != state.end() && it->second.empty() && before.count(it->first) == 0) {
      state.erase(it);
    }
  }
  return state;
}

void ExpectToldFailure(const RunResult& result) {
  EXPECT_TRUE(StartsWith(result.err, "kvmaint: ")) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "exactly one line: " << result.err;
  EXPECT_FALSE(HasSuccessText(result.transcript)) << result.transcript;
  // A temporary file is named only beside the file it was to become.
  if (result.err.find(".~") != std::string::npos) {
    bool known = false;
    for (std::string_view name : kKnownFiles) {
      known = known || result.err.find(name) != std::string::npos;
    }
    EXPECT_TRUE(known) << "names only a temporary file: " << result.err;
  }
}

// A restore that fails after the backup took the user file's name leaves the former user file
// under its temporary name only, where every later run names it and keeps it: the new files
// but for that name.
bool NewFilesWithTheBackupInWaiting(const Files& state, const Files& before, const Files& after) {
  if (state.count("KARVELON.OLD") != 0) {
    return false;
  }
  for (const auto& [name, bytes] : state) {
    if (EndsWith(name, kKeptTemporary) && before.count(name) == 0) {
      Files renamed = state;
      renamed.erase(name);
      renamed["KARVELON.OLD"] = bytes;
      return renamed == after;
    }
  }
  return false;
}

// The user file stands complete under its name, old or new, at every moment of a deletion.
void ExpectCompleteUserFile(const TempFolder& folder, const std::string& old_bytes,
                            const std::string& new_bytes) {
  if (!folder.Has("KARVELON.DAT")) {
    ADD_FAILURE() << "KARVELON.DAT is missing";
    return;
  }
  std::string now = folder.Read("KARVELON.DAT");
  EXPECT_TRUE(now == old_bytes || now == new_bytes)
      << "KARVELON.DAT holds " << now.size() << " bytes of neither the old nor the new";
}

// The operator at the editor: the change typed into the page file, which is the operator's own
// and not the tool's, so it is reached here without the file system under test.
class TypingEditor : public Editor {
 public:
  explicit TypingEditor(PageChange change) : change_(change) {}

  void Edit(const std::string& path) override {
    std::stringstream page;
    page << std::ifstream(path, std::ios::binary).rdbuf();
    std::string bytes = page.str();
    const size_t at = static_cast<size_t>((change_.line - 1) * 80 + change_.column - 1);
    ASSERT_LE(at + change_.text.size(), bytes.size());
    bytes.replace(at, change_.text.size(), change_.text);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  PageChange change_;
};

// The command run in process; EDIT with its editor and its private page in `private_folder`.
RunResult RunCommand(const Command& command, const TempFolder& folder,
                     const TempFolder& private_folder, const std::string& keys,
                     FaultyFileSystem::Options options) {
  TypingEditor editor(command.edit);
  PrivateFolder in(private_folder);
  return RunInProcess(folder, command.arguments, keys, std::move(options), nullptr,
                      command.edit.line != 0 ? &editor : nullptr);
}

constexpr std::string_view kPageKept = " changed during the edit; the edited page is kept in ";

// EDIT's private page goes on every way out, but for the one where the tool names it as kept.
void ExpectPrivatePageGone(const TempFolder& private_folder, const RunResult& result) {
  const size_t expected = result.err.find(kPageKept) != std::string::npos ? 1 : 0;
  EXPECT_EQ(private_folder.Snapshot().size(), expected) << result.err;
}

class FaultInjection : public ::testing::TestWithParam<Command> {};

TEST_P(FaultInjection, EveryFailedOperationIsToldAndLeavesTheOldOrTheNewFiles) {
  const Command& command = GetParam();
  const Files fixture = command.fixture();
  // The commands that replace the user file by renames.
  const bool is_deletion =
      command.arguments.front() == "delete" || command.arguments.front() == "restore";

  FaultyFileSystem::Options clean_options;
  clean_options.refuse_links = command.refuse_links;
  clean_options.refuse_exchange = command.refuse_exchange;
  clean_options.refuse_locks = command.refuse_locks;
  TempFolder clean;
  TempFolder clean_private;
  Put(clean, fixture);
  const RunResult clean_run =
      RunCommand(command, clean, clean_private, command.keys, clean_options);
  ASSERT_EQ(clean_run.status, 0) << clean_run.err;
  ASSERT_EQ(clean_run.err, "");
  ExpectPrivatePageGone(clean_private, clean_run);
  ASSERT_NE(clean_run.out.find(command.closing), std::string::npos) << clean_run.out;
  const Files before = WithoutLeftovers(fixture, fixture);
  const Files after = clean.Snapshot();
  // A clean run that writes must change the folder, or the failures below prove nothing.
  ASSERT_EQ(after != before, HasSuccessText(command.closing));
  RecordProperty("operations", static_cast<int>(clean_run.operations.size()));

  for (size_t k = 1; k <= clean_run.operations.size(); ++k) {
    const std::string& operation = clean_run.operations[k - 1];
    SCOPED_TRACE("failing operation " + std::to_string(k) + ": " + operation);
    // The answer goes only to a run that reaches the question. A failure before it mostly ends
    // the run first, but one that answers "absent" may lead to the question another way: each
    // run is made without the answer, and made again with it when it asked.
    std::optional<TempFolder> made;
    std::optional<TempFolder> made_private;
    RunResult result;
    for (const std::string& keys : {std::string(), command.keys}) {
      made.emplace();
      made_private.emplace();
      const TempFolder& attempt = *made;
      Put(attempt, fixture);
      FaultyFileSystem::Options options = clean_options;
      options.fail_at = static_cast<int>(k);
      if (is_deletion) {
        options.on_operation = [&](int) {
          ExpectCompleteUserFile(attempt, before.at("KARVELON.DAT"), after.at("KARVELON.DAT"));
        };
        // Only reads between the operations: the run watches for writers as the clean one did,
        // so that the operations are numbered alike.
        options.watch_writers = true;
      }
      result = RunCommand(command, attempt, *made_private, keys, options);
      if (result.out.find(kQuestion) == std::string::npos) {
        break;
      }
    }
    const TempFolder& folder = *made;
    const TempFolder& private_folder = *made_private;
    ASSERT_TRUE(result.failure_injected);
    ExpectPrivatePageGone(private_folder, result);

    Files state = WithoutLeftovers(StateAfterRun(folder, before), fixture);
    // A lock file that cannot be removed at the end stays, for the next run to take over.
    const bool lock_file_kept = operation == "remove " + kLockFile && state.erase(kLockFile) == 1;
    const bool backup_in_waiting = NewFilesWithTheBackupInWaiting(state, before, after);
    for (const auto& [name, bytes] : state) {
      EXPECT_TRUE(!IsRemovableTemporary(name) && (!EndsWith(name, kKeptTemporary) ||
                                                  fixture.count(name) != 0 || backup_in_waiting))
          << name << " left behind";
    }
    EXPECT_TRUE(state == before || state == after || (backup_in_waiting && result.status == 1))
        << "the folder is in neither state";
    if (is_deletion) {
      ExpectCompleteUserFile(folder, before.at("KARVELON.DAT"), after.at("KARVELON.DAT"));
    }
    if (operation == "lock the folder") {
      // A folder that cannot be locked itself is locked by the lock file, removed at the end.
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(state, after);
      EXPECT_FALSE(folder.Has(kLockFile));
      continue;
    }
    if (operation.ends_with(" " + kLockFile) && !IsExistenceTest(operation)) {
      // Where not even the lock file can be made, the run goes on after a warning; one that
      // cannot be removed is told, and the work stands.
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(state, after);
      if (lock_file_kept) {
        EXPECT_TRUE(StartsWith(result.err, "kvmaint: warning: cannot remove " + kLockFile + " ("))
            << result.err;
      } else {
        EXPECT_TRUE(StartsWith(result.err, "kvmaint: warning: cannot lock this folder ("))
            << result.err;
        EXPECT_FALSE(folder.Has(kLockFile));
      }
      continue;
    }

    if (result.status == 1) {
      ExpectToldFailure(result);
      continue;
    }
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    if (state == before) {
      EXPECT_FALSE(HasSuccessText(result.transcript)) << result.transcript;
    }
    // An untold failure is right only where it cannot lose anything: an existence test that
    // answered "absent", or a close after the data were flushed and the work is complete.
    EXPECT_TRUE(IsExistenceTest(operation) || (StartsWith(operation, "close ") && state == after))
        << "the failure was not told";
  }
}

// A write that grows the user file and fails, at the write or at the flush after it, takes the
// growth back before the failure is told; a failed truncation does not change what is told.
TEST(FailedGrowth, LeavesTheFileAsItWasAndTellsTheFirstFailure) {
  struct Case {
    const char* what;
    std::string fail;  // the operation failed
    bool fail_next;    // and the one after it (the truncation) too
    bool file_as_it_was;
    std::string error;
  };
  const Case kCases[] = {
      {"the write", "write KARVELON.DAT", false, true,
       "kvmaint: cannot write KARVELON.DAT: No space left on device\n"},
      {"the flush", "flush KARVELON.DAT", false, true,
       "kvmaint: cannot flush KARVELON.DAT: Input/output error\n"},
      {"the write, then the truncation", "write KARVELON.DAT", true, false,
       "kvmaint: cannot write KARVELON.DAT: No space left on device\n"},
  };
  const Files before = UserImportPastTheEnd();
  TempFolder clean;
  Put(clean, before);
  const RunResult clean_run = RunInProcess(clean, {"import"}, "y");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto at = std::find(clean_run.operations.begin(), clean_run.operations.end(), c.fail);
    ASSERT_NE(at, clean_run.operations.end());
    FaultyFileSystem::Options options;
    options.fail_at = static_cast<int>(at - clean_run.operations.begin()) + 1;
    if (c.fail_next) {
      options.fail_also_at = options.fail_at + 1;
    }
    TempFolder folder;
    Put(folder, before);
    const RunResult result = RunInProcess(folder, {"import"}, "y", options);
    if (c.fail_next) {
      ASSERT_GT(result.operations.size(), static_cast<size_t>(options.fail_at));
      EXPECT_EQ(result.operations[static_cast<size_t>(options.fail_at)], "truncate KARVELON.DAT");
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(folder.Snapshot() == before, c.file_as_it_was);
  }
}

INSTANTIATE_TEST_SUITE_P(WritingCommands, FaultInjection, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace kvmaint::testing
