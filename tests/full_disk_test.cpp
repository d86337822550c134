// A write that grows the user file on a disk that is really full: a small tmpfs, mounted in a
// mount namespace of a child's own, so that nothing outside the test sees it. Where the test may
// not mount one (no CAP_SYS_ADMIN), it is skipped.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/records.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {
namespace {

constexpr int kCannotMount = 77;
constexpr char kNoSpace[] = "kvmaint: cannot write KARVELON.DAT: No space left on device\n";

// 13 records end 92 bytes before the end of the file's first 4096-byte page: record 14 fits
// those 92 bytes, and its rest needs a page that a full disk does not have.
std::vector<UserRecord> Players(int count) {
  std::vector<UserRecord> users;
  for (int n = 1; n <= count; ++n) {
    users.push_back(MakeUser("PLAYER " + std::to_string(n), n));
  }
  return users;
}

// Page line 10, column 33: the record number on a user page, in the page file's bytes.
constexpr int kRecordNumberOffset = 9 * 80 + 32;

// The editor EDIT runs here: it moves the page to record 14.
constexpr char kEditorScript[] =
    "#!/bin/sh\nprintf '14 ' | dd of=\"$1\" bs=1 seek=752 conv=notrunc 2>/dev/null\n";
static_assert(kRecordNumberOffset == 752);

// The page of record 14, as EXPORT writes it from a file that has one.
std::string PageOfRecord14() {
  TempFolder scratch;
  scratch.Write("KARVELON.DAT", Bytes(Players(14)));
  EXPECT_EQ(RunInProcess(scratch, {"export", "player 14"}).status, 0);
  return scratch.Read("EXPORT.TXT");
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

void CopyOut(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream(to, std::ios::binary) << in.rdbuf();
}

TEST(FullDisk, AFailedGrowthOfTheUserFileLeavesItAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
  };
  const Case kCases[] = {
      {"IMPORT of record 14", {"import"}},
      {"RESET of record 14", {"reset", "player 14"}},
      {"EDIT moving a page to record 14", {"edit", "player 1"}},
  };
  const std::string before = Bytes(Players(13));
  ASSERT_EQ(before.size() + 92, 4096u);
  const std::string page = PageOfRecord14();
  ASSERT_EQ(page.substr(kRecordNumberOffset, 3), "14 ");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder base;
    const std::string game = base.PathOf("game");
    ASSERT_EQ(::mkdir(game.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(base.PathOf("tmp").c_str(), 0700), 0);
    base.Write("editor.sh", kEditorScript);
    ASSERT_EQ(::chmod(base.PathOf("editor.sh").c_str(), 0755), 0);

    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", game.c_str(), "tmpfs", 0, "size=64k") != 0) {
        ::_exit(kCannotMount);
      }
      std::ofstream(game + "/KARVELON.DAT", std::ios::binary) << before;
      std::ofstream(game + "/KARVELON.$$$", std::ios::binary) << Bytes(Players(14));
      std::ofstream(game + "/EXPORT.TXT", std::ios::binary) << page;
      if (!Fill(game)) {
        ::_exit(2);
      }
      const RunResult run =
          RunBinary(game, c.arguments, "y",
                    {{"VISUAL", base.PathOf("editor.sh")}, {"TMPDIR", base.PathOf("tmp")}});
      CopyOut(game + "/KARVELON.DAT", base.PathOf("after.DAT"));
      std::ofstream(base.PathOf("run.out"), std::ios::binary) << run.out;
      std::ofstream(base.PathOf("run.err"), std::ios::binary) << run.err;
      std::ofstream(base.PathOf("run.status")) << run.status;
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
    EXPECT_EQ(base.Read("run.status"), "1");
    EXPECT_EQ(base.Read("run.err"), kNoSpace);
    EXPECT_EQ(base.Read("run.out").find("Has Been"), std::string::npos) << base.Read("run.out");
    EXPECT_EQ(base.Read("after.DAT"), before);
    EXPECT_TRUE(std::filesystem::is_empty(base.PathOf("tmp"))) << "EDIT's page left behind";
  }
}

}  // namespace
}  // namespace kvmaint::testing
