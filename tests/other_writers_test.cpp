#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "entry/entry.h"
#include "platform/file_system.h"
#include "support/fake_console.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::Bytes;
using testing::FaultyFileSystem;
using testing::kUnprivilegedUser;
using testing::Lines;
using testing::MakeUser;
using testing::MakeUsers;
using testing::RunBinary;
using testing::RunInProcess;
using testing::RunResult;
using testing::TempFolder;

using Files = std::map<std::string, std::string>;

const std::vector<std::string> kThree = {"ANN LEE", "JOHN SMITH", "MARY JONES"};

std::string ThreePlayers() {
  return Bytes(MakeUsers(kThree));
}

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

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The index (from 1) of the first operation of a clean run that starts with `operation`.
int OperationOf(const std::vector<std::string>& log, const std::string& operation) {
  auto at = std::find_if(log.begin(), log.end(),
                         [&](const std::string& entry) { return entry.starts_with(operation); });
  EXPECT_NE(at, log.end()) << operation;
  return static_cast<int>(at - log.begin()) + 1;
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

struct Command {
  const char* what;
  std::vector<std::string> arguments;
  std::string aborted;
};

const Command kDelete = {"delete", {"delete", "john", "smith"}, "Delete Aborted, Nothing Changed."};
const Command kRestore = {"restore", {"restore"}, "Restore Aborted, Nothing Changed."};

// A folder where both DELETE and RESTORE have work: a backup of four players beside the user
// file of three.
// Each file last changed at one fixed time, so that RESTORE's summary reads the same in two
// folders made a second apart.
void MakeGameFolder(const TempFolder& folder) {
  const timespec kFixed[2] = {{1767225600, 0}, {1767225600, 0}};  // 2026-01-01 00:00 UTC
  folder.Write(kUserFile, ThreePlayers());
  folder.Write(kBackupFile, Bytes(MakeUsers({"ANN LEE", "BOB KING", "JOHN SMITH", "MARY JONES"})));
  for (const std::string& name : {kUserFile, kBackupFile}) {
    EXPECT_EQ(::utimensat(AT_FDCWD, folder.PathOf(name).c_str(), kFixed, 0), 0);
  }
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
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the tool as another user";
  }
  SCOPED_TRACE("a writer of root's, the files the operator's");
  TempFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  MakeGameFolder(folder);
  for (const std::string& name : {kUserFile, kBackupFile}) {
    ASSERT_EQ(::chown(folder.PathOf(name).c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
  }
  if (const std::string why = testing::WhyUserCannotRunIn(folder.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const Files before = folder.Snapshot();
  Holder game(folder.PathOf(kUserFile), Holder::How::kWriting);
  const RunResult result = RunBinary(folder.path(), kDelete.arguments, "y", {}, kUnprivilegedUser);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with(
      "\r\n\r\nKARVELON.DAT Is Open For Writing By A Process You May Not Inspect: "
      "Stop The Game, Then Run This Again.\r\n\r\nDelete Aborted, Nothing Changed.\r\n"))
      << result.out;
  game.Release();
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
    std::string now = folder.Read(kUserFile);
    if (now.size() < at + bytes.size()) {
      now.resize(at + bytes.size());
    }
    const int fd = ::open(folder.PathOf(kUserFile).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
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
         ASSERT_EQ(::truncate(folder.PathOf(kUserFile).c_str(), 2 * kUserRecordLength), 0);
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
        const int fd = ::open(folder.PathOf(file).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, changed.data(), changed.size(), kUserRecordLength),
                  static_cast<ssize_t>(changed.size()));
        ::close(fd);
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
