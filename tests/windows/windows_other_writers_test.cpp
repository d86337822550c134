// The tool on Windows beside the game as a second real process: a writer of either file before
// DELETE's and RESTORE's question, a reader, one that opens the user file while the question waits,
// the one-record commands beside a writer, and one that opens the user file in the moment of the
// switch. Where the system names no process (Wine's Restart Manager), the writer is one
// the run may not inspect.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/data_files.h"
#include "other_writers.h"
#include "support/run.h"
#include "support/temp_folder.h"
#include "windows/child_process.h"
#include "windows/file_holder_process.h"

namespace kvmaint {
namespace {

using testing::Bytes;
using testing::Command;
using testing::Contains;
using testing::FaultyFileSystem;
using testing::Files;
using testing::Holder;
using testing::kDelete;
using testing::kRestore;
using testing::Lines;
using testing::MakeGameFolder;
using testing::MakeUser;
using testing::OperationOf;
using testing::RunBinary;
using testing::RunInProcess;
using testing::RunResult;
using testing::TempFolder;
using testing::ThreePlayers;
using testing::Wide;

// The start of the line that tells of `game` as a holder of `file`: by its number and program
// where the system names it, else as a process the run may not inspect.
std::string Told(const std::string& file, const std::string& head, const Holder& game) {
  if (testing::UnderWine()) {
    return file + head + "A Process You May Not Inspect: ";
  }
  return file + head + "Process " + std::to_string(game.pid()) + " (file_holder.exe ";
}

TEST(WindowsOtherWriters, DeleteAndRestoreRefuseBesideAWriterOfEitherFileBeforeTheQuestion) {
  struct Case {
    Command command;
    std::string file;
    const wchar_t* mode;
  };
  const Case kCases[] = {
      {kDelete, kBackupFile, L"write"}, {kDelete, kUserFile, L"map"},
      {kRestore, kUserFile, L"write"},  {kRestore, kBackupFile, L"no-delete"},
      {kRestore, kBackupFile, L"map"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.command.what) + " beside " + testing::Narrow(c.mode) + " of " +
                 c.file);
    TempFolder folder;
    MakeGameFolder(folder);
    const Files before = folder.Snapshot();
    Holder game(c.mode, Wide(folder.PathOf(c.file)));
    ASSERT_TRUE(game.ready()) << game.first_line();
    const RunResult result = RunBinary(folder.path(), c.command.arguments, "y");
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(Contains(result.out, "[Y]es / [N]o")) << result.out;
    EXPECT_TRUE(Contains(result.out, "\r\n\r\n" + Told(c.file, " Is Open For Writing By ", game)))
        << result.out;
    EXPECT_TRUE(result.out.ends_with(": Stop The Game, Then Run This Again.\r\n\r\n" +
                                     c.command.aborted + "\r\n"))
        << result.out;
    game.Release();
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

// The game opens the file for writing while the question waits: the check just before the
// switch refuses, and nothing is left behind.
TEST(WindowsOtherWriters, AWriterThatOpensWhileTheQuestionWaitsStopsTheSwitch) {
  for (const Command& command : {kDelete, kRestore}) {
    SCOPED_TRACE(command.what);
    TempFolder clean;
    MakeGameFolder(clean);
    // After the first look and before the last: the deletion's link of the former file, the
    // restore's close of the user file after the summary's reading.
    const int open_at = command.what == std::string("delete")
                            ? OperationOf(RunInProcess(clean, command.arguments, "y").operations,
                                          "link KARVELON.DAT to ")
                            : OperationOf(RunInProcess(clean, command.arguments, "n").operations,
                                          "close KARVELON.DAT");

    TempFolder folder;
    MakeGameFolder(folder);
    const Files before = folder.Snapshot();
    std::optional<Holder> game;
    FaultyFileSystem::Options options;
    options.on_operation = [&](int n) {
      if (n == open_at) {
        game.emplace(L"write", Wide(folder.PathOf(kUserFile)));
      }
    };
    const RunResult result = RunInProcess(folder, command.arguments, "y", options);
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->ready()) << game->first_line();
    EXPECT_EQ(result.status, 1) << result.err;
    const size_t question = result.out.find("[Y]es / [N]o");
    const size_t line = result.out.find(Told(kUserFile, " Is Open For Writing By ", *game));
    EXPECT_NE(question, std::string::npos);
    EXPECT_NE(line, std::string::npos) << result.out;
    EXPECT_GT(line, question) << result.out;
    EXPECT_TRUE(result.out.ends_with(": Stop The Game, Then Run This Again.\r\n\r\n" +
                                     command.aborted + "\r\n"))
        << result.out;
    game->Release();
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

// A reader stops no question: it is told of where the system names it, and never as a writer.
// Windows does not rename over a file held open (before Windows 10, and under Wine): there the
// switch fails and the files are as they were.
TEST(WindowsOtherWriters, AReaderStopsNoQuestionAndTheSwitchIsDoneOrChangesNothing) {
  for (const Command& command : {kDelete, kRestore}) {
    SCOPED_TRACE(command.what);
    TempFolder folder;
    MakeGameFolder(folder);
    const Files before = folder.Snapshot();
    Holder reader(L"read", Wide(folder.PathOf(kUserFile)));
    ASSERT_TRUE(reader.ready()) << reader.first_line();
    const RunResult result = RunBinary(folder.path(), command.arguments, "y");
    reader.Release();
    const size_t question = result.out.find("[Y]es / [N]o");
    ASSERT_NE(question, std::string::npos) << result.out;
    EXPECT_FALSE(Contains(result.out, " Is Open For Writing By ")) << result.out;
    if (!testing::UnderWine()) {
      const size_t at = result.out.find(kUserFile + " Is Open For Reading By Process " +
                                        std::to_string(reader.pid()) + " (file_holder.exe ");
      EXPECT_LT(at, question) << result.out;
      EXPECT_NE(result.out.find(", Which Does Not Write To It.\r\n", at), std::string::npos);
    }
    if (result.status == 0) {
      EXPECT_NE(folder.Snapshot(), before);
      EXPECT_EQ(folder.Read(kBackupFile), before.at(kUserFile));
      if (command.what == std::string("restore")) {
        EXPECT_EQ(folder.Read(kUserFile), before.at(kBackupFile));
      }
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(Contains(result.err, " to KARVELON.DAT: In use by another process"))
          << result.err;
      EXPECT_EQ(folder.Snapshot(), before);
    }
  }
}

// IMPORT, RESET and EDIT write one record: they tell of the writer before their question and
// go on.
TEST(WindowsOtherWriters, OneRecordCommandsTellOfAWriterAndGoOn) {
  TempFolder editor_folder;
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string question;
    bool edits = false;
  };
  const Case kCases[] = {
      {"import", {"import"}, "Update Record With EXPORT File [Y]es / [N]o"},
      {"reset", {"reset", "john", "smith"}, "Reset Record To Yesterday's Values [Y]es / [N]o"},
      // An editor that renames the player on the page.
      {"edit", {"edit", "john", "smith"}, "Update Record With EXPORT File [Y]es / [N]o", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, ThreePlayers());
    folder.Write(kPreviousDayFile,
                 Bytes(std::vector<UserRecord>{MakeUser("ANN LEE", 1), MakeUser("JOHN SMITH", 7)}));
    ASSERT_EQ(RunBinary(folder.path(), {"export", "john", "smith"}).status, 0);
    std::string page = folder.Read("EXPORT.TXT");
    page.replace(page.find("JOHN SMITH"), 4, "JACK");
    folder.Write("EXPORT.TXT", page);
    editor_folder.Write("PAGE.TXT", page);
    std::map<std::string, std::string> environment;
    if (c.edits) {
      environment = {{"VISUAL", testing::Narrow(testing::Quoted(Wide(KVMAINT_FAKE_EDITOR)))},
                     {"KVMAINT_FAKE_FROM", editor_folder.PathOf("PAGE.TXT")}};
    }
    Holder game(L"write", Wide(folder.PathOf(kUserFile)));
    ASSERT_TRUE(game.ready()) << game.first_line();
    const RunResult result = RunBinary(folder.path(), c.arguments, "y", environment);
    EXPECT_EQ(result.status, 0) << result.err;
    const size_t at =
        result.out.find("\r\n\r\n" + Told(kUserFile, " Is Open For Writing By ", game));
    ASSERT_NE(at, std::string::npos) << result.out;
    const size_t tail = result.out.find(
        ": The Game May Write Its Own Copy Of This Record Back.\r\n\r\n" + c.question + "\r\n", at);
    EXPECT_NE(tail, std::string::npos) << result.out;
    game.Release();
    EXPECT_NE(folder.Read(kUserFile), ThreePlayers());
  }
}

// Writes `bytes` at the start of the file, trying again while a look of the run keeps writers
// out for its moment.
bool WriteAtStart(const std::string& path, const std::string& bytes) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (file.is_open()) {
      file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      file.close();
      return !file.fail();
    }
    ::Sleep(1);
  }
  return false;
}

// A game that opens the user file in the moment of the switch. Where the system renames over a
// file held open, the game keeps the former file: the run waits for it to close the file, then
// tells what it wrote, and tells of one that still holds it after the wait. Where it does not
// (Windows before 10, and Wine), the switch fails and the files are as they were.
TEST(WindowsOtherWriters, AGameThatOpensTheFileAtTheSwitchIsAwaitedOrStopsIt) {
  const std::string changed = Bytes(std::vector<UserRecord>{MakeUser("ANN LEE", 9)});
  for (bool writes_and_ends : {true, false}) {
    SCOPED_TRACE(writes_and_ends ? "it writes, then closes the file"
                                 : "it keeps the file open past the wait");
    TempFolder clean;
    MakeGameFolder(clean);
    const RunResult clean_run = RunInProcess(clean, kDelete.arguments, "y");
    // The switch: the rename of the new user file over the former one.
    const int k = OperationOf(clean_run.operations, "rename ");

    TempFolder folder;
    MakeGameFolder(folder);
    const Files before = folder.Snapshot();
    std::optional<Holder> game;
    std::thread game_writes;
    std::atomic<bool> run_ended = false;
    bool written = false;
    FaultyFileSystem::Options options;
    options.on_operation = [&](int n) {
      if (n != k) {
        return;
      }
      game.emplace(L"write", Wide(folder.PathOf(kUserFile)));
      if (writes_and_ends) {
        // Once the file it holds is the backup, while the run waits.
        game_writes = std::thread([&] {
          auto switched = [&] {
            try {
              return folder.Read(kBackupFile) == ThreePlayers();
            } catch (const std::exception&) {
              return false;  // between two names
            }
          };
          while (!switched() && !run_ended) {
            ::Sleep(1);
          }
          if (switched()) {
            written = WriteAtStart(folder.PathOf(kBackupFile), changed);
          }
          game->Release();
        });
      }
    };
    const RunResult result = RunInProcess(folder, kDelete.arguments, "y", options);
    run_ended = true;
    if (game_writes.joinable()) {
      game_writes.join();
    }
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->ready()) << game->first_line();
    game->Release();
    EXPECT_EQ(result.status, 1) << result.err;
    if (Contains(result.err, " to KARVELON.DAT: In use by another process")) {
      SCOPED_TRACE("the system does not rename over a file held open");
      EXPECT_TRUE(clean_run.out.starts_with(result.out)) << result.out;
      EXPECT_FALSE(Contains(result.out, "Has Been Deleted")) << result.out;
      EXPECT_EQ(folder.Snapshot(), before);
      continue;
    }
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.starts_with(clean_run.out)) << result.out;
    const std::string told = result.out.substr(std::min(result.out.size(), clean_run.out.size()));
    if (writes_and_ends) {
      EXPECT_TRUE(written);
      EXPECT_EQ(
          told,
          Lines({"", "The Game Wrote To KARVELON.OLD After The Last Check: Record #1 ANN LEE", "",
                 "The Latest Bytes Of Those Records Are Only In KARVELON.OLD, Not In "
                 "KARVELON.DAT.",
                 "KVMAINT RESTORE Brings Them Back By Undoing The Deletion."}));
      EXPECT_TRUE(folder.Read(kBackupFile).starts_with(changed));
    } else {
      const std::string tail =
          ": What It Writes Now Stays In That File Only.\r\n"
          "KVMAINT RESTORE Brings Them Back By Undoing The Deletion.\r\n";
      EXPECT_TRUE(
          told.starts_with("\r\n" + Told(kBackupFile, " Is Still Open For Writing By ", *game)))
          << told;
      EXPECT_TRUE(told.ends_with(testing::UnderWine() ? " Inspect" + tail : ")" + tail)) << told;
    }
  }
}

}  // namespace
}  // namespace kvmaint
