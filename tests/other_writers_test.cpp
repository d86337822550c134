// The running game beside the tool, where a test stands in for it: writes into the user file
// at chosen moments of a run, a writer that cannot be inspected, and the tool's own opens that
// must not look like a writer's.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "other_writers.h"
#include "platform/file_system.h"
#include "support/run.h"
#include "support/system_calls.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::Bytes;
using testing::Command;
using testing::FaultyFileSystem;
using testing::Files;
using testing::kDelete;
using testing::kRestore;
using testing::kUnprivilegedUser;
using testing::Lines;
using testing::MakeGameFolder;
using testing::MakeUser;
using testing::OperationOf;
using testing::RunBinary;
using testing::RunInProcess;
using testing::RunResult;
using testing::TempFolder;
using testing::ThreePlayers;

// Writes `bytes` into the file at `at`, in place, as the game writes a record.
void WriteInPlace(const std::string& path, size_t at, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(file.is_open()) << path;
  file.seekp(static_cast<std::streamoff>(at));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  ASSERT_FALSE(file.fail()) << path;
}

// A writer the lease sees and the lookup cannot name, as for an operator who runs the tool
// beside a game of another user, and one made up through the file system.
TEST(OtherWriters, AWriterThatCannotBeInspectedIsStillAWriter) {
  {
    SCOPED_TRACE("made up");
    TempFolder folder;
    MakeGameFolder(folder);
    const Files before = folder.Snapshot();
    FaultyFileSystem::Options options;
    options.holders = [](const std::string& name) {
      FileHolders holders;
      holders.writer = name == kUserFile;
      return holders;
    };
    const RunResult result = RunInProcess(folder, kDelete.arguments, "y", options);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.ends_with(
        "\r\n\r\nKARVELON.DAT Is Open For Writing By A Process You May Not Inspect: "
        "Stop The Game, Then Run This Again.\r\n\r\nDelete Aborted, Nothing Changed.\r\n"))
        << result.out;
    EXPECT_EQ(folder.Snapshot(), before);
  }
  if (!testing::RunsAsRoot()) {
    GTEST_SKIP() << "needs root, to run the tool as another user";
  }
  SCOPED_TRACE("a writer of root's, the files the operator's");
  TempFolder folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  MakeGameFolder(folder);
  for (const std::string& name : {kUserFile, kBackupFile}) {
    ASSERT_TRUE(testing::ChangeOwner(folder.PathOf(name), kUnprivilegedUser)) << name;
  }
  if (const std::string why = testing::WhyUserCannotRunIn(folder.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const Files before = folder.Snapshot();
  // The game is this process, root's: its open ends at once in the tool's run ("e").
  std::FILE* game = std::fopen(folder.PathOf(kUserFile).c_str(), "r+e");
  ASSERT_NE(game, nullptr);
  const RunResult result = RunBinary(folder.path(), kDelete.arguments, "y", {}, kUnprivilegedUser);
  std::fclose(game);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with(
      "\r\n\r\nKARVELON.DAT Is Open For Writing By A Process You May Not Inspect: "
      "Stop The Game, Then Run This Again.\r\n\r\nDelete Aborted, Nothing Changed.\r\n"))
      << result.out;
  EXPECT_EQ(folder.Snapshot(), before);
}

// The game writes in the moment between the last check and the switch: its write is in the
// former user file only, and the run says so.
TEST(OtherWriters, AWriteBetweenTheLastCheckAndTheSwitchIsTold) {
  const UserRecord changed = MakeUser("MARY JONES", 9);
  struct Case {
    const char* what;
    Command command;
    std::function<void(const TempFolder&)> write;
    std::vector<std::string> told;  // the lines after the command's own last line
  };
  auto poke = [](const TempFolder& folder, size_t at, const std::string& bytes) {
    WriteInPlace(folder.PathOf(kUserFile), at, bytes);
  };
  const std::string changed_bytes = Bytes(std::vector<UserRecord>{changed});
  const std::string added = Bytes(std::vector<UserRecord>{MakeUser("NEW PLAYER", 4)});
  const std::vector<std::string> way_back_deletion = {
      "", "The Latest Bytes Of Those Records Are Only In KARVELON.OLD, Not In KARVELON.DAT.",
      "KVMAINT RESTORE Brings Them Back By Undoing The Deletion."};
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const Case kCases[] = {
      {"a player written in place", kDelete,
       [&](const TempFolder& folder) { poke(folder, 2 * kUserRecordLength, changed_bytes); },
       with({"", "The Game Wrote To KARVELON.OLD After The Last Check: Record #3 MARY JONES"},
            way_back_deletion)},
      {"a player added", kDelete,
       [&](const TempFolder& folder) { poke(folder, 3 * kUserRecordLength, added); },
       with({"", "The Game Wrote To KARVELON.OLD After The Last Check: Record #4 NEW PLAYER"},
            way_back_deletion)},
      {"the file cut short", kDelete,
       [&](const TempFolder& folder) {
         std::filesystem::resize_file(folder.PathOf(kUserFile), 2 * kUserRecordLength);
       },
       with({"", "The Game Wrote To KARVELON.OLD After The Last Check And Made It Shorter."},
            way_back_deletion)},
      {"a player written in place during a restore",
       kRestore,
       [&](const TempFolder& folder) { poke(folder, 2 * kUserRecordLength, changed_bytes); },
       {"", "The Game Wrote To KARVELON.OLD After The Last Check: Record #3 MARY JONES", "",
        "The Latest Bytes Of Those Records Are Only In KARVELON.OLD, Not In KARVELON.DAT.",
        "KVMAINT RESTORE Brings Them Back By Undoing This Restore."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder clean;
    MakeGameFolder(clean);
    const RunResult clean_run = RunInProcess(clean, c.command.arguments, "y");
    ASSERT_EQ(clean_run.status, 0) << clean_run.err;
    const Files after = clean.Snapshot();
    // The switch: the deletion's rename of its new file, the restore's exchange.
    const int k = OperationOf(clean_run.operations,
                              c.command.what == std::string("delete") ? "rename " : "exchange ");

    TempFolder folder;
    MakeGameFolder(folder);
    std::string written;
    FaultyFileSystem::Options options;
    options.on_operation = [&](int n) {
      if (n == k) {
        c.write(folder);
        written = folder.Read(kUserFile);
      }
    };
    const RunResult result = RunInProcess(folder, c.command.arguments, "y", options);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, clean_run.out + Lines(c.told));
    // The new state stays; the write is in the former user file, now the backup.
    EXPECT_EQ(folder.Read(kUserFile), after.at(kUserFile));
    EXPECT_EQ(folder.Read(kBackupFile), written);
  }
}

// A same-size write in place while RESTORE's question waits changes neither size nor time
// within one clock tick: the digest sees it.
TEST(OtherWriters, RestoreSeesASameSizeWriteDuringItsQuestion) {
  TempFolder declined;
  MakeGameFolder(declined);
  const int after_answer =
      static_cast<int>(RunInProcess(declined, kRestore.arguments, "n").operations.size()) + 1;
  const std::string changed = Bytes(std::vector<UserRecord>{MakeUser("JOHN SMITH", 9)});
  // The user file, which the game writes; the backup is compared by identity, size and time.
  for (const std::string& file : {kUserFile}) {
    SCOPED_TRACE(file);
    TempFolder folder;
    MakeGameFolder(folder);
    FaultyFileSystem::Options options;
    options.on_operation = [&](int n) {
      if (n == after_answer) {
        WriteInPlace(folder.PathOf(file), kUserRecordLength, changed);
      }
    };
    const Files before = folder.Snapshot();
    const RunResult result = RunInProcess(folder, kRestore.arguments, "y", options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with(
        "\r\n\r\n" + file + " Changed While Restoring, Nothing Changed. Run It Again.\r\n"))
        << result.out;
    Files expected = before;
    expected[file].replace(kUserRecordLength, changed.size(), changed);
    EXPECT_EQ(folder.Snapshot(), expected);
  }
}

// No run of the tool looks like a writer: the commands that only read open the data files for
// reading, even where they may write.
TEST(OtherWriters, ReadingCommandsHoldNoDataFileOpenForWriting) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string file;
  };
  const Case kCases[] = {
      {"list", {"list"}, kUserFile},
      {"export", {"export", "john", "smith"}, kUserFile},
      {"export champion", {"export", "champion"}, kChampionFile},
      {"export top-ten", {"export", "top-ten"}, kTopTenFile},
      {"check", {"check"}, kUserFile},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, ThreePlayers());
    folder.Write(kChampionFile, std::string(kChampionRecordLength, '\0'));
    folder.Write(kTopTenFile, std::string(10 * kTopTenEntryLength, '\0'));
    int asked = 0;
    FaultyFileSystem::Options options;
    // While the file is open (just before its close), the system sees no writer: this test
    // process is the only one that has it open.
    const RunResult clean = RunInProcess(folder, c.arguments, "\x1b");
    const int k = OperationOf(clean.operations, "close " + c.file);
    options.on_operation = [&](int n) {
      if (n == k) {
        ++asked;
        EXPECT_FALSE(MakeRealFileSystem(folder.path())->FindHolders(c.file).writer);
      }
    };
    RunInProcess(folder, c.arguments, "\x1b", options);
    EXPECT_EQ(asked, 1);
  }
}

}  // namespace
}  // namespace kvmaint
