// The running game beside the tool as a second process made by fork: holders found through
// the system's own lists (their command lines among them), a writer held through a shared
// mapping, a game that opens the file while the tool runs or keeps the former file open after
// the switch, and the lease that watches the switch.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "other_writers.h"
#include "platform/file_system.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::Bytes;
using testing::Command;
using testing::Contains;
using testing::FaultyFileSystem;
using testing::Files;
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

// A second process that holds a file open, as the game would, until it is let go (or until it
// has done its `work`, when one is given).
class Holder {
 public:
  enum class How { kWriting, kReading, kMappedShared };

  Holder(const std::string& path, How how, std::function<void(int fd)> work = {}) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    pid_ = ::fork();
    if (pid_ < 0) {
      ADD_FAILURE() << "fork: " << std::strerror(errno);
      return;
    }
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(path.c_str(), how == How::kReading ? O_RDONLY : O_RDWR);
      if (fd < 0) {
        ::_exit(2);
      }
      if (how == How::kMappedShared) {
        // The mapping writes to the file after its descriptor is gone.
        if (::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) == MAP_FAILED) {
          ::_exit(3);
        }
        ::close(fd);
      }
      char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) {
        ::_exit(4);
      }
      if (work) {
        work(fd);
        ::_exit(0);
      }
      while (::read(release[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char byte = 0;
    if (::read(ready[0], &byte, 1) != 1) {
      ADD_FAILURE() << "the holder did not open " << path;
    }
    ::close(ready[0]);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  ~Holder() { Release(); }

  pid_t pid() const { return pid_; }
  // Lets it go and waits for its end.
  void Release() {
    if (release_ >= 0) {
      ::close(release_);
      release_ = -1;
    }
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

// The start of the line that names a holder of the test binary's own command line.
std::string Named(const std::string& file, std::string_view head, pid_t pid) {
  return file + std::string(head) + std::to_string(pid) + " (" + testing::OwnCommandStart();
}

// The system's answer for each way a second process holds the file.
TEST(FileHolders, TheSystemTellsWhoMayWrite) {
  struct Case {
    const char* what;
    std::optional<Holder::How> how;
    bool writer;
    bool named;
  };
  const Case kCases[] = {
      {"nobody", std::nullopt, false, false},
      {"a reader", Holder::How::kReading, false, true},
      {"a writer", Holder::How::kWriting, true, true},
      {"a shared writable mapping, its descriptor closed", Holder::How::kMappedShared, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, ThreePlayers());
    std::optional<Holder> holder;
    if (c.how) {
      holder.emplace(folder.PathOf(kUserFile), *c.how);
    }
    const FileHolders holders = MakeRealFileSystem(folder.path())->FindHolders(kUserFile);
    EXPECT_EQ(holders.writer, c.writer);
    ASSERT_EQ(holders.named.size(), c.named ? 1u : 0u);
    if (c.named) {
      EXPECT_EQ(holders.named[0].pid, holder->pid());
      EXPECT_EQ(holders.named[0].writes, c.writer);
      EXPECT_TRUE(holders.named[0].command.starts_with(testing::OwnCommandStart()))
          << holders.named[0].command;
    }
    if (holder) {
      holder->Release();
      EXPECT_FALSE(MakeRealFileSystem(folder.path())->FindHolders(kUserFile).writer);
    }
  }
  // A missing file has no holders.
  TempFolder empty;
  EXPECT_FALSE(MakeRealFileSystem(empty.path())->FindHolders(kUserFile).writer);
}

// The command line as the operator is shown it: control bytes as '?', cut at 60 characters.
TEST(FileHolders, TheCommandLineIsShownSafelyAndCut) {
  TempFolder folder;
  folder.Write(kUserFile, ThreePlayers());
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const std::string script = "exec 3>>" + folder.PathOf(kUserFile) + "; echo >&4; read line";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(release[0], 0);
    ::dup2(ready[1], 4);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) {
      if (fd != 0 && fd != 4) {
        ::close(fd);
      }
    }
    testing::RestoreDefaultSignals();
    ::execl("/bin/sh", "/bin/sh", "-c", script.c_str(), "game\x1b[2J", "0123456789", nullptr);
    ::_exit(127);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const FileHolders holders = MakeRealFileSystem(folder.path())->FindHolders(kUserFile);
  ::close(release[1]);
  ::waitpid(pid, nullptr, 0);
  ::close(ready[0]);
  ASSERT_TRUE(holders.writer);
  const FileHolder* writer = holders.FirstWriter();
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->pid, pid);
  const std::string full = "sh -c " + script + " game?[2J 0123456789";
  ASSERT_GT(full.size(), 60u);
  EXPECT_EQ(writer->command, full.substr(0, 57) + "...");
}

TEST(OtherWriters, DeleteAndRestoreRefuseBeforeTheQuestion) {
  struct Case {
    Command command;
    std::string file;
    Holder::How how;
  };
  const Case kCases[] = {
      {kDelete, kUserFile, Holder::How::kWriting},
      {kDelete, kUserFile, Holder::How::kMappedShared},
      {kDelete, kBackupFile, Holder::How::kWriting},
      {kRestore, kUserFile, Holder::How::kWriting},
      {kRestore, kBackupFile, Holder::How::kMappedShared},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.command.what) + " beside a writer of " + c.file);
    TempFolder folder;
    MakeGameFolder(folder);
    const Files before = folder.Snapshot();
    Holder game(folder.PathOf(c.file), c.how);
    const RunResult result = RunBinary(folder.path(), c.command.arguments, "y");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(Contains(result.out, "[Y]es / [N]o")) << result.out;
    const std::string line = Named(c.file, " Is Open For Writing By Process ", game.pid());
    ASSERT_TRUE(Contains(result.out, "\r\n\r\n" + line)) << result.out;
    EXPECT_TRUE(result.out.ends_with(": Stop The Game, Then Run This Again.\r\n\r\n" +
                                     c.command.aborted + "\r\n"))
        << result.out;
    game.Release();
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

// The game opens the file for writing while the question waits: the check just before the
// switch refuses, and nothing is left behind.
TEST(OtherWriters, DeleteAndRestoreRefuseJustBeforeTheSwitch) {
  struct Case {
    Command command;
    std::string after;  // the operation the game opens the file before
  };
  const Case kCases[] = {
      {kDelete, "link KARVELON.DAT to "},
      {kRestore, "exchange "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.command.what);
    TempFolder clean;
    MakeGameFolder(clean);
    const int k = OperationOf(RunInProcess(clean, c.command.arguments, "y").operations, c.after);

    TempFolder folder;
    MakeGameFolder(folder);
    const Files before = folder.Snapshot();
    std::optional<Holder> game;
    FaultyFileSystem::Options options;
    // After the first look and before the last: the deletion's link of the former file, the
    // restore's close of the user file after the summary's reading.
    const int open_at = c.command.what == std::string("delete")
                            ? k
                            : OperationOf(RunInProcess(clean, c.command.arguments, "n").operations,
                                          "close KARVELON.DAT");
    options.on_operation = [&](int n) {
      if (n == open_at) {
        game.emplace(folder.PathOf(kUserFile), Holder::How::kWriting);
      }
    };
    const RunResult result = RunInProcess(folder, c.command.arguments, "y", options);
    ASSERT_TRUE(game);
    EXPECT_EQ(result.status, 1) << result.err;
    const size_t question = result.out.find("[Y]es / [N]o");
    const size_t line =
        result.out.find(Named(kUserFile, " Is Open For Writing By Process ", game->pid()));
    EXPECT_NE(question, std::string::npos);
    EXPECT_NE(line, std::string::npos) << result.out;
    EXPECT_GT(line, question) << result.out;
    EXPECT_TRUE(result.out.ends_with(": Stop The Game, Then Run This Again.\r\n\r\n" +
                                     c.command.aborted + "\r\n"))
        << result.out;
    game->Release();
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

TEST(OtherWriters, AReaderIsNamedAndStopsNothing) {
  for (const Command& command : {kDelete, kRestore}) {
    SCOPED_TRACE(command.what);
    TempFolder folder;
    MakeGameFolder(folder);
    Holder reader(folder.PathOf(kUserFile), Holder::How::kReading);
    const RunResult result = RunBinary(folder.path(), command.arguments, "y");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::string line = Named(kUserFile, " Is Open For Reading By Process ", reader.pid());
    const size_t at = result.out.find(line);
    ASSERT_NE(at, std::string::npos) << result.out;
    EXPECT_LT(at, result.out.find("[Y]es / [N]o"));
    EXPECT_NE(result.out.find(", Which Does Not Write To It.\r\n", at), std::string::npos);
    EXPECT_NE(folder.Read(kUserFile), ThreePlayers());
  }
}

// IMPORT, RESET and EDIT write one record: they name the writer before their question and go
// on.
TEST(OtherWriters, OneRecordCommandsNameAWriterAndGoOn) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string question;
    std::map<std::string, std::string> environment = {};
  };
  const Case kCases[] = {
      {"import", {"import"}, "Update Record With EXPORT File [Y]es / [N]o"},
      {"reset", {"reset", "john", "smith"}, "Reset Record To Yesterday's Values [Y]es / [N]o"},
      // An editor that renames the player on the page.
      {"edit",
       {"edit", "john", "smith"},
       "Update Record With EXPORT File [Y]es / [N]o",
       {{"VISUAL", "sed -i s/JOHN/JACK/"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, ThreePlayers());
    folder.Write(kPreviousDayFile,
                 Bytes(std::vector<UserRecord>{MakeUser("ANN LEE", 1), MakeUser("JOHN SMITH", 7)}));
    ASSERT_EQ(RunBinary(folder.path(), {"export", "john", "smith"}).status, 0);
    folder.Write(
        "EXPORT.TXT",
        folder.Read("EXPORT.TXT").replace(folder.Read("EXPORT.TXT").find("JOHN SMITH"), 4, "JACK"));
    Holder game(folder.PathOf(kUserFile), Holder::How::kWriting);
    const RunResult result = RunBinary(folder.path(), c.arguments, "y", c.environment);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string line = Named(kUserFile, " Is Open For Writing By Process ", game.pid());
    const size_t at = result.out.find("\r\n\r\n" + line);
    ASSERT_NE(at, std::string::npos) << result.out;
    const size_t tail = result.out.find(
        "): The Game May Write Its Own Copy Of This Record Back.\r\n\r\n" + c.question + "\r\n");
    EXPECT_NE(tail, std::string::npos) << result.out;
    EXPECT_NE(folder.Read(kUserFile), ThreePlayers());
  }
}

// A game that keeps the former user file open after the switch: the run waits for it to close
// the file, then tells what it wrote; one that still holds it after the wait is named.
TEST(OtherWriters, AProcessThatKeepsTheFormerFileOpenIsAwaited) {
  const std::string changed = Bytes(std::vector<UserRecord>{MakeUser("ANN LEE", 9)});
  struct Case {
    const char* what;
    bool writes_and_ends;
  };
  for (const Case& c : {Case{"it writes, then closes the file", true},
                        Case{"it keeps the file open past the wait", false}}) {
    SCOPED_TRACE(c.what);
    TempFolder clean;
    MakeGameFolder(clean);
    const RunResult clean_run = RunInProcess(clean, kDelete.arguments, "y");
    const int k = OperationOf(clean_run.operations, "rename ");

    TempFolder folder;
    MakeGameFolder(folder);
    std::optional<Holder> game;
    FaultyFileSystem::Options options;
    options.on_operation = [&](int n) {
      if (n != k) {
        return;
      }
      std::function<void(int)> work;
      if (c.writes_and_ends) {
        // After the switch, while the run waits.
        work = [&changed](int fd) {
          ::usleep(200 * 1000);
          if (::pwrite(fd, changed.data(), changed.size(), 0) !=
              static_cast<ssize_t>(changed.size())) {
            ::_exit(5);
          }
        };
      }
      game.emplace(folder.PathOf(kUserFile), Holder::How::kWriting, work);
    };
    const RunResult result = RunInProcess(folder, kDelete.arguments, "y", options);
    ASSERT_TRUE(game);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(result.out.starts_with(clean_run.out)) << result.out;
    const std::string told = result.out.substr(std::min(result.out.size(), clean_run.out.size()));
    if (c.writes_and_ends) {
      EXPECT_EQ(
          told,
          Lines({"", "The Game Wrote To KARVELON.OLD After The Last Check: Record #1 ANN LEE", "",
                 "The Latest Bytes Of Those Records Are Only In KARVELON.OLD, Not In "
                 "KARVELON.DAT.",
                 "KVMAINT RESTORE Brings Them Back By Undoing The Deletion."}));
      EXPECT_TRUE(folder.Read(kBackupFile).starts_with(changed));
    } else {
      EXPECT_TRUE(told.starts_with(
          "\r\n" + Named(kBackupFile, " Is Still Open For Writing By Process ", game->pid())))
          << told;
      EXPECT_TRUE(
          told.ends_with("): What It Writes Now Stays In That File Only.\r\n"
                         "KVMAINT RESTORE Brings Them Back By Undoing The Deletion.\r\n"))
          << told;
    }
    game->Release();
  }
}

// The system watches the user file from the last check to the switch: a game that opens it for
// writing then waits for the switch, and what it writes into the former file is told.
TEST(OtherWriters, AWriterThatOpensWhileTheSwitchIsWatchedIsTold) {
  const std::string changed = Bytes(std::vector<UserRecord>{MakeUser("MARY JONES", 9)});
  TempFolder clean;
  MakeGameFolder(clean);
  const RunResult clean_run = RunInProcess(clean, kDelete.arguments, "y");
  const int k = OperationOf(clean_run.operations, "rename ");

  TempFolder folder;
  MakeGameFolder(folder);
  pid_t game = -1;
  bool waiting = false;
  FaultyFileSystem::Options options;
  options.watch_writers = true;
  options.on_operation = [&](int n) {
    if (n != k) {
      return;
    }
    game = ::fork();
    if (game == 0) {
      const int fd = ::open(folder.PathOf(kUserFile).c_str(), O_WRONLY);
      const bool written =
          fd >= 0 && ::pwrite(fd, changed.data(), changed.size(), 2 * kUserRecordLength) ==
                         static_cast<ssize_t>(changed.size());
      ::_exit(written ? 0 : 1);
    }
    // Until the game waits in its open, which holds the file for writing already.
    for (int i = 0; i < 5000 && !waiting; ++i) {
      waiting = MakeRealFileSystem(folder.path())->FindHolders(kUserFile).writer;
      ::usleep(1000);
    }
  };
  const RunResult result = RunInProcess(folder, kDelete.arguments, "y", options);
  ASSERT_GT(game, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(game, &status, 0), game);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(
      result.out,
      clean_run.out +
          Lines({"", "The Game Wrote To KARVELON.OLD After The Last Check: Record #3 MARY JONES",
                 "",
                 "The Latest Bytes Of Those Records Are Only In KARVELON.OLD, Not In "
                 "KARVELON.DAT.",
                 "KVMAINT RESTORE Brings Them Back By Undoing The Deletion."}));
  EXPECT_EQ(folder.Read(kBackupFile).substr(2 * kUserRecordLength, kUserRecordLength), changed);
}

}  // namespace
}  // namespace kvmaint
