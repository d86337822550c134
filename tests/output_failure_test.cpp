// Standard output is checked as a data file is: a write, the final flush or the close that
// fails stops the command with one line on standard error and exit status 1; a closed pipe ends
// the run without a word, by SIGPIPE where the parent left it at its default, as cat ends.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/records.h"
#include "entry/entry.h"
#include "platform/editor.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "support/fake_console.h"
#include "support/run.h"
#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace kvmaint::testing {
namespace {

using Files = std::map<std::string, std::string>;
using Kind = OutputTarget::Kind;

constexpr char kNoSpace[] = "kvmaint: cannot write standard output: No space left on device\n";
constexpr int kEndedBySigpipe = 128 + SIGPIPE;

struct Command {
  const char* what;
  std::vector<std::string> arguments;
  // The page in EXPORT.TXT: the export of these arguments, made before the run.
  std::vector<std::string> page = {"export", "player 1"};
  // The status of a run whose output works, answered N: CHECK's says what needs attention.
  int status = 0;
};

// Every command, each with the keys "y" where it asks; the page an import finds is the one the
// case names.
const Command kCommands[] = {
    {"the usage screen", {}},
    {"--version", {"--version"}},
    {"LIST", {"list"}},
    {"EXPORT of a player", {"export", "player 2"}},
    {"EXPORT CHAMPION", {"export", "champion"}},
    {"EXPORT TOP-TEN", {"export", "top-ten"}},
    {"IMPORT of a player's page", {"import"}},
    {"IMPORT of the champion page", {"import"}, {"export", "champion"}},
    {"IMPORT of the top-ten page", {"import"}, {"export", "top-ten"}},
    {"RESET", {"reset", "player 2"}},
    {"DELETE", {"delete", "player 2"}},
    {"EDIT", {"edit", "player 2"}},
    {"CHECK", {"check"}, {"export", "player 1"}, 2},
    {"RESTORE", {"restore"}},
};

// A game folder where every command has something to do: the user file, yesterday's copy
// (another player 2 there), a backup with another player 4, the champion and top-ten files, and
// the page of the case.
Files GameFiles(const Command& command) {
  std::vector<UserRecord> players = MakeUsers(NumberedPlayers(3));
  players.push_back(MakeUser("player 4", 4));  // which CHECK asks the operator to look at
  std::vector<UserRecord> yesterday = players;
  yesterday[1] = MakeUser("PLAYER 2", 9);
  std::vector<UserRecord> backup = MakeUsers(NumberedPlayers(4));
  backup.push_back(MakeUser("PLAYER 5", 5));
  ChampionRecord champions;
  champions.SetTextAt(ChampionRecord::kAllTimeChampionName, 30, "PLAYER 1");
  std::vector<TopTenEntry> top_ten(10);
  for (size_t r = 0; r < top_ten.size(); ++r) {
    top_ten[r].SetFullName("PLAYER " + std::to_string(r + 1));
    top_ten[r].SetScore(static_cast<int64_t>(100 - r) * 10000);
  }
  TempFolder scratch;
  Files files = {{"KARVELON.DAT", Bytes(players)},
                 {"KARVELON.$$$", Bytes(yesterday)},
                 {"KARVELON.OLD", Bytes(backup)},
                 {"KARVELON.CHP", Bytes(std::vector<ChampionRecord>{champions})},
                 {"KARVELON.TTC", Bytes(top_ten)}};
  for (const auto& [name, bytes] : files) {
    scratch.Write(name, bytes);
  }
  EXPECT_EQ(RunInProcess(scratch, command.page).status, 0);
  files["EXPORT.TXT"] = scratch.Read("EXPORT.TXT");
  // A page that changes something, so that a Y would write.
  files["EXPORT.TXT"].replace(11 * 80 + 32, 2, "77");
  return files;
}

// The files, each last changed at one fixed time, so that RESTORE says the same of them in
// every folder, whenever it was made.
void Put(const TempFolder& folder, const Files& files) {
  const timespec kFixed[2] = {{1767225600, 0}, {1767225600, 0}};  // 2026-01-01 00:00 UTC
  for (const auto& [name, bytes] : files) {
    folder.Write(name, bytes);
    EXPECT_EQ(::utimensat(AT_FDCWD, folder.PathOf(name).c_str(), kFixed, 0), 0);
  }
}

// The editor EDIT runs: it changes the page's monthly wins, as an operator would.
constexpr char kEditorScript[] =
    "#!/bin/sh\nprintf '55' | dd of=\"$1\" bs=1 seek=912 conv=notrunc 2>/dev/null\n";

// A folder of the game's files with an editor and a private folder beside it (EDIT's page goes
// there, not among the game's files).
struct Game {
  explicit Game(const Command& command) {
    Put(folder, GameFiles(command));
    const std::string tools = base.PathOf("tools");
    ::mkdir(tools.c_str(), 0700);
    ::mkdir(base.PathOf("tmp").c_str(), 0700);
    std::ofstream(tools + "/editor.sh") << kEditorScript;
    ::chmod((tools + "/editor.sh").c_str(), 0755);
    environment = {{"VISUAL", tools + "/editor.sh"}, {"TMPDIR", base.PathOf("tmp")}};
  }
  TempFolder base;
  TempFolder folder;
  std::map<std::string, std::string> environment;
};

// The files as the command leaves them when its output works and its question is answered N:
// what was written before the first question (an export's page), nothing after.
Files AnsweredNo(const Command& command) {
  Game game(command);
  const RunResult run = RunBinary(game.folder.path(), command.arguments, "n", game.environment);
  EXPECT_EQ(run.status, command.status);
  EXPECT_EQ(run.err, "");
  return game.folder.Snapshot();
}

// Plain text only: an array of strings here draws a false maybe-uninitialized warning from
// GCC 12 at -O3.
struct Target {
  const char* what;
  Kind kind;
  const char* file;
  bool pipe_signal_ignored;
  int status;
  const char* err;
};

TEST(OutputFailure, EveryCommandStopsWithTheFailureAndLeavesTheFilesAsTheFirstWriteFound) {
  const Target kTargets[] = {
      {"/dev/full", Kind::kFile, "/dev/full", false, 1, kNoSpace},
      {"a closed pipe", Kind::kClosedPipe, "", false, kEndedBySigpipe, ""},
      {"a closed pipe, SIGPIPE ignored", Kind::kClosedPipe, "", true, 1, ""},
  };
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.what);
    const Files expected = AnsweredNo(command);
    for (const Target& target : kTargets) {
      SCOPED_TRACE(target.what);
      Game game(command);
      const OutputTarget output{target.kind, target.file, target.pipe_signal_ignored};
      const RunResult run =
          RunBinaryTo(output, game.folder.path(), command.arguments, "y", game.environment);
      EXPECT_EQ(run.status, target.status);
      EXPECT_EQ(run.err, target.err);
      EXPECT_EQ(game.folder.Snapshot(), expected);
      EXPECT_TRUE(std::filesystem::is_empty(game.base.PathOf("tmp"))) << "EDIT's page left behind";
    }
  }
}

class NoEditor : public Editor {
 public:
  void Edit(const std::string&) override { throw Failure("no editor in this test"); }
};

// The command in this process, its output failing from write `fail_from` on (0: never).
struct InProcessRun {
  int status;
  std::string out;
  std::string err;
  int writes;
};
InProcessRun RunFailingFrom(const TempFolder& folder, const Command& command, int fail_from) {
  auto fs = MakeRealFileSystem(folder.path());
  FakeConsole console("y");
  if (fail_from > 0) {
    console.FailFrom(fail_from, EIO);
  }
  NoEditor editor;
  const int status = RunKvmaint(command.arguments, *fs, console, editor);
  return {status, console.out(), console.err(), console.writes()};
}

// A failure at any write of the commands that change files, before the question, after it,
// between the announcement of a switch of files and the switch: the command stops there, and
// the folder holds the files from before it or those after it, each whole and under its name.
TEST(OutputFailure, AFailureAtAnyWriteLeavesTheFilesFromBeforeOrAfterTheCommand) {
  const Command kChanging[] = {
      {"DELETE", {"delete", "player 2"}},
      {"RESTORE", {"restore"}},
      {"IMPORT", {"import"}},
      {"RESET", {"reset", "player 2"}},
  };
  const std::string kFailed = "kvmaint: cannot write standard output: Input/output error\n";
  for (const Command& command : kChanging) {
    SCOPED_TRACE(command.what);
    const Files before = GameFiles(command);
    TempFolder whole;
    Put(whole, before);
    const InProcessRun normal = RunFailingFrom(whole, command, 0);
    ASSERT_EQ(normal.status, 0) << normal.err;
    const Files after = whole.Snapshot();
    ASSERT_NE(after, before);
    bool saw_before = false;
    bool saw_after = false;
    for (int k = 1; k <= normal.writes; ++k) {
      SCOPED_TRACE("failing from write " + std::to_string(k));
      TempFolder folder;
      Put(folder, before);
      const InProcessRun run = RunFailingFrom(folder, command, k);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, kFailed);
      EXPECT_TRUE(normal.out.starts_with(run.out));
      const Files now = folder.Snapshot();
      EXPECT_TRUE(now == before || now == after);
      saw_before = saw_before || now == before;
      saw_after = saw_after || now == after;
    }
    EXPECT_TRUE(saw_before && saw_after);
  }
}

// Fills the file system of `folder` until a write is refused for want of space.
bool Fill(const std::string& folder) {
  std::ofstream filler(folder + "/FILLER", std::ios::binary);
  const std::string block(4096, 'F');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
  filler.close();
  return errno == ENOSPC;
}

// Standard output into a file on a file system that is really full: a small tmpfs mounted in a
// mount namespace of a child's own, so that nothing outside the test sees it. First full from
// the start, for every command; then with room for part of a long listing, which is cut there.
TEST(OutputFailure, AFullFileSystemStopsEveryCommandAndCutsAListingWithTheFailureTold) {
  constexpr int kCannotMount = 77;
  std::vector<std::unique_ptr<Game>> games;
  std::vector<Files> expected;
  for (const Command& command : kCommands) {
    expected.push_back(AnsweredNo(command));
    games.push_back(std::make_unique<Game>(command));
  }
  TempFolder many;  // a listing of some 44 KB
  many.Write("KARVELON.DAT", Bytes(MakeUsers(NumberedPlayers(1000))));
  const RunResult whole = RunBinary(many.path(), {"list"});
  ASSERT_EQ(whole.status, 0);
  TempFolder base;
  const std::string full = base.PathOf("full");
  ASSERT_EQ(::mkdir(full.c_str(), 0755), 0);

  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) {
      ::_exit(kCannotMount);
    }
    std::ofstream(full + "/ROOM", std::ios::binary) << std::string(8192, 'R');
    if (!Fill(full)) {
      ::_exit(2);
    }
    auto keep = [](const TempFolder& where, const RunResult& run) {
      where.Write("run.status", std::to_string(run.status));
      where.Write("run.err", run.err);
    };
    for (size_t i = 0; i < games.size(); ++i) {
      keep(games[i]->base,
           RunBinaryTo({Kind::kFile, full + "/out.txt", false}, games[i]->folder.path(),
                       kCommands[i].arguments, "y", games[i]->environment));
    }
    ::unlink((full + "/ROOM").c_str());
    keep(base, RunBinaryTo({Kind::kFile, full + "/out.txt", false}, many.path(), {"list"}));
    std::ifstream cut(full + "/out.txt", std::ios::binary);
    std::ofstream(base.PathOf("cut.txt"), std::ios::binary) << cut.rdbuf();
    ::_exit(0);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotMount) {
    GTEST_SKIP() << "cannot mount a small tmpfs in a mount namespace here (needs CAP_SYS_ADMIN)";
  }
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the tmpfs could not be filled";
  for (size_t i = 0; i < games.size(); ++i) {
    SCOPED_TRACE(kCommands[i].what);
    EXPECT_EQ(games[i]->base.Read("run.status"), "1");
    EXPECT_EQ(games[i]->base.Read("run.err"), kNoSpace);
    EXPECT_EQ(games[i]->folder.Snapshot(), expected[i]);
  }
  SCOPED_TRACE("LIST with room for part of it");
  EXPECT_EQ(base.Read("run.status"), "1");
  EXPECT_EQ(base.Read("run.err"), kNoSpace);
  const std::string cut = base.Read("cut.txt");
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(cut.size(), whole.out.size());
  EXPECT_EQ(whole.out.substr(0, cut.size()), cut);
}

}  // namespace
}  // namespace kvmaint::testing
