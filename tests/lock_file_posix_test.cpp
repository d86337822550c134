// The folder's lock file between two real runs of the tool on a folder that cannot be locked:
// flock is made to fail in both by a preloaded library, the holder waits at its question on a
// pseudo-terminal, and it is ended by a signal.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "support/run.h"
#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace kvmaint {
namespace {

using testing::FreshTerminalSettings;
using testing::Players;
using testing::RunBinary;
using testing::RunResult;
using testing::TempFolder;
using testing::TerminalRun;

std::string ThisHost() {
  char host[256] = {};
  EXPECT_EQ(::gethostname(host, sizeof host - 1), 0);
  return host;
}

std::string Escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([()\[\].$*+?^|\\{}])"), R"(\$&)");
}

const std::string kStarted = ", Started [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.";

// Two real runs on a folder that cannot be locked (flock fails in both, as on a network folder
// without a lock service): the one at its question holds the lock file, and takes it with it
// when it is interrupted; one killed outright leaves it for the next run to take over.
TEST(LockFile, RealRunsOnAFolderThatCannotBeLocked) {
  if (!testing::ToolEmulator().empty()) {
    GTEST_SKIP() << "a preloaded library would go into the emulator, not the tool";
  }
  const std::map<std::string, std::string> environment = {
      {"LD_PRELOAD", KVMAINT_NO_FLOCK_LIBRARY},
      // A sanitizer's runtime wants to be loaded first; the preloaded library comes before it.
      {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  TerminalRun::Options options;
  options.environment = environment;
  const std::string three = Players({"ANN LEE", "JOHN SMITH", "MARY JONES"});
  for (int signal_number : {SIGINT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempFolder folder;
    folder.Write(kUserFile, three);
    TerminalRun holder(folder.path(), {"delete", "john", "smith"}, FreshTerminalSettings(),
                       options);
    ASSERT_TRUE(holder.started());
    ASSERT_TRUE(holder.WaitFor("Delete Record [Y]es / [N]o")) << holder.shown();
    ASSERT_TRUE(folder.Has(kLockFile));
    EXPECT_TRUE(folder.Read(kLockFile).starts_with("kvmaint folder lock\nhost " + ThisHost() +
                                                   "\npid " + std::to_string(holder.pid()) + "\n"))
        << folder.Read(kLockFile);
    const RunResult second = RunBinary(folder.path(), {"delete", "ann", "lee"}, "y", environment);
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_TRUE(std::regex_search(
        second.out,
        std::regex(Escaped("This Folder Is In Use By Process " + std::to_string(holder.pid()) +
                           " (kvmaint delete john smith)") +
                   kStarted)))
        << second.out;
    EXPECT_EQ(folder.Read(kUserFile), three);

    ASSERT_EQ(::kill(holder.pid(), signal_number), 0);
    const int status = holder.End();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << holder.shown();
    EXPECT_EQ(folder.Has(kLockFile), signal_number == SIGKILL);
    const RunResult next = RunBinary(folder.path(), {"delete", "ann", "lee"}, "y", environment);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out.find("Was Left By Process " + std::to_string(holder.pid()) +
                            ", Which Has Ended: This Run Takes It Over.") != std::string::npos,
              signal_number == SIGKILL)
        << next.out;
    EXPECT_NE(next.out.find("ANN LEE's Record Has Been Deleted."), std::string::npos) << next.out;
    EXPECT_FALSE(folder.Has(kLockFile));
    EXPECT_EQ(folder.Read(kUserFile), three.substr(308));
  }
}

}  // namespace
}  // namespace kvmaint
