// What the real file system does to the commands where it takes POSIX to set it up: files the
// operator may not write (a run as another user) and a full disk (a tmpfs mounted in a
// namespace of a child's own).

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "platform/file_system.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::Bytes;
using testing::kUnprivilegedUser;
using testing::Lines;
using testing::MakeUser;
using testing::RunBinary;
using testing::RunResult;
using testing::TempFolder;

using Files = std::map<std::string, std::string>;

std::string ThreePlayers() {
  return Bytes<UserRecord>(
      {MakeUser("ANN LEE", 1), MakeUser("JOHN SMITH", 2), MakeUser("MARY JONES", 3)});
}

std::string UpToDeleteQuestion() {
  return Lines({"", "Opening KARVELLON's KARVELON.DAT File.", "", "Searching For: JOHN SMITH", "",
                "Found JOHN SMITH At Record #2", "", "Delete Record [Y]es / [N]o"});
}

// As root, mode 444 stops nothing: the run drops to an ordinary user, who owns the files.
TEST(ReadOnlyFiles, AFileReplacedByARenameIsNotReplacedWhenItsOwnerMayNotWriteIt) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the tool as another user";
  }
  struct Case {
    const char* what;
    std::string read_only;
    std::vector<std::string> command;
    std::string out;  // after the banner
    std::string err;
    std::string root_keys;  // the answer root's run needs: it gets to the question
  };
  const Case cases[] = {
      {"export over a read-only page",
       "EXPORT.TXT",
       {"export", "ann", "lee"},
       Lines({"", "Searching For: ANN LEE", "", "Writing EXPORT.TXT File With ANN LEE's Record."}),
       "kvmaint: cannot write EXPORT.TXT: Permission denied\n",
       ""},
      // The lookup opens the user file for writing, which stops the command before its question.
      {"deletion from a read-only user file",
       kUserFile,
       {"delete", "john", "smith"},
       Lines({"", "Opening KARVELLON's KARVELON.DAT File."}),
       "kvmaint: cannot open KARVELON.DAT: Permission denied\n",
       "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    folder.Write(kUserFile, ThreePlayers());
    folder.Write("EXPORT.TXT", "an edited page\r\n");
    for (const std::string& name : {kUserFile, std::string("EXPORT.TXT")}) {
      ASSERT_EQ(::chown(folder.PathOf(name).c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
    }
    ASSERT_EQ(::chmod(folder.PathOf(c.read_only).c_str(), 0444), 0);
    if (const std::string why = testing::WhyUserCannotRunIn(folder.path()); !why.empty()) {
      GTEST_SKIP() << why;
    }
    const Files before = folder.Snapshot();
    const RunResult result = RunBinary(folder.path(), c.command, "", {}, kUnprivilegedUser);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, Banner() + c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(folder.Snapshot(), before);

    // Root may write what an open would let it write.
    EXPECT_EQ(RunBinary(folder.path(), c.command, c.root_keys).status, 0);
    EXPECT_NE(folder.Snapshot(), before);
  }
}

// The user file made read-only while the question waited: the rename would still replace it.
TEST(ReadOnlyFiles, ADeletionChecksTheUserFileAgainAfterItsQuestion) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the tool as another user";
  }
  TempFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  folder.Write(kUserFile, ThreePlayers());
  ASSERT_EQ(::chown(folder.PathOf(kUserFile).c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
  if (const std::string why = testing::WhyUserCannotRunIn(folder.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // A declined run's operations end at the question: the next one comes after the answer.
  const int k =
      static_cast<int>(
          testing::RunInProcess(folder, {"delete", "john smith"}, "n").operations.size()) +
      1;
  const Files before = folder.Snapshot();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
  if (pid == 0) {
    if (::setgid(kUnprivilegedUser) != 0 || ::setuid(kUnprivilegedUser) != 0) {
      ::_exit(2);
    }
    testing::FaultyFileSystem::Options options;
    options.on_operation = [&](int n) {
      if (n == k) {
        ::chmod(folder.PathOf(kUserFile).c_str(), 0444);
      }
    };
    const RunResult result = testing::RunInProcess(folder, {"delete", "john smith"}, "y", options);
    const bool refused = result.status == 1 && result.out == Banner() + UpToDeleteQuestion() &&
                         result.err == "kvmaint: cannot write KARVELON.DAT: Permission denied\n";
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(folder.Snapshot(), before);
}

// Runs `work` in a child with a tmpfs of `size` mounted over the folder, seen by the child and
// the programs it starts only; the child's report (empty when all went well), or "SKIP: why".
std::string InFullTmpfs(const TempFolder& folder, const char* size,
                        std::string (*work)(const TempFolder&)) {
  int report[2];
  if (::pipe(report) != 0) {
    return "pipe failed";
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    return std::string("fork: ") + std::strerror(errno);
  }
  if (pid == 0) {
    ::close(report[0]);
    std::string text;
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.path().c_str(), "tmpfs", 0,
                (std::string("size=") + size).c_str()) != 0) {
      text = std::string("SKIP: cannot mount a tmpfs here: ") + std::strerror(errno);
    } else {
      text = work(folder);
    }
    ssize_t ignored = ::write(report[1], text.data(), text.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(report[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(report[0]);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return text;
}

// Takes every free block of the file system that holds the folder.
void FillUp(const TempFolder& folder) {
  int fd = ::open(folder.PathOf("FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    return;  // the runs then find room, and the report says so
  }
  std::string block(4096, 'F');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

std::string ExportAndDeleteOnAFullDisk(const TempFolder& folder) {
  folder.Write(kUserFile, ThreePlayers());
  folder.Write("EXPORT.TXT", "an edited page\r\n");
  FillUp(folder);
  const Files before = folder.Snapshot();
  std::string report;
  struct Step {
    std::vector<std::string> command;
    std::string keys;
    std::string err;  // a pattern
  };
  const Step steps[] = {
      {{"export", "ann", "lee"},
       "",
       "kvmaint: cannot write EXPORT\\.TXT \\(temporary file [A-Z0-9]{8}\\.~TX\\): No space left "
       "on device\n"},
      {{"delete", "john", "smith"},
       "y",
       "kvmaint: cannot write KARVELON\\.DAT \\(temporary file [A-Z0-9]{8}\\.~DA\\): No space "
       "left on device\n"},
  };
  for (const Step& step : steps) {
    const RunResult result = RunBinary(folder.path(), step.command, step.keys);
    if (result.status != 1 || !std::regex_match(result.err, std::regex(step.err))) {
      report +=
          step.command.front() + ": status " + std::to_string(result.status) + ", " + result.err;
    }
    if (folder.Snapshot() != before) {
      report += step.command.front() + " changed the files\n";
    }
  }
  return report;
}

TEST(FullDisk, AFailedWriteLeavesTheFilesAsTheyWere) {
  TempFolder folder;
  const std::string report = InFullTmpfs(folder, "64k", ExportAndDeleteOnAFullDisk);
  if (report.starts_with("SKIP: ")) {
    GTEST_SKIP() << report.substr(6);
  }
  EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace kvmaint
