// The real file system's answers to refusals that only an ordinary user meets: run for real as
// a user other than root (the suite runs as root, which the kernel refuses nothing).

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/records.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Whoever runs the suite: only root can become another user.
bool CanChangeUser() {
  return ::geteuid() == 0;
}

// In a child that has become the user nobody: `work`, whose status and bytes come back.
struct AsNobody {
  int status = -1;
  std::string out;
  std::string err;
};

template <typename Work>
AsNobody RunAsNobody(Work work) {
  int report[2];
  if (::pipe(report) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(125);
    }
    AsNobody done = work();
    std::ostringstream bytes;
    bytes << done.status << ' ' << done.out.size() << ' ' << done.err.size() << '\n'
          << done.out << done.err;
    const std::string text = bytes.str();
    for (size_t at = 0; at < text.size();) {
      ssize_t n = ::write(report[1], text.data() + at, text.size() - at);
      if (n <= 0) {
        ::_exit(124);
      }
      at += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(report[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(report[0]);
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status;
  AsNobody done;
  std::istringstream in(text);
  size_t out_length = 0;
  size_t err_length = 0;
  in >> done.status >> out_length >> err_length;
  in.get();
  done.out.resize(out_length);
  done.err.resize(err_length);
  in.read(done.out.data(), static_cast<std::streamsize>(out_length));
  in.read(done.err.data(), static_cast<std::streamsize>(err_length));
  return done;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
  return st;
}

std::string ThreePlayers() {
  return Bytes<UserRecord>({MakeUser("ALICE", 1), MakeUser("BOB", 2), MakeUser("CAROL", 3)});
}

// An ordinary user deletes a player from a user file that root owns, in a folder of the user's
// own. The file's set-user-ID bit makes the kernel refuse the hard link that would keep the
// former file (protected hard links: EPERM), so the backup is a copy; the kernel refuses giving
// the new files to root (EPERM), so they stay the user's, with the former file's permissions.
TEST(RealFileSystem, AnOrdinaryUserDeletesWithACopyWhereLinksAndOwnersAreRefused) {
  if (!CanChangeUser()) {
    GTEST_SKIP() << "needs root to run a child as another user";
  }
  TempFolder folder;
  folder.Write("KARVELON.DAT", ThreePlayers());
  constexpr mode_t kMode = 04666;
  ASSERT_EQ(::chmod(folder.PathOf("KARVELON.DAT").c_str(), kMode), 0);
  ASSERT_EQ(::chown(folder.path().c_str(), kNobody, kNoGroup), 0) << std::strerror(errno);
  const struct stat before = StatOf(folder.PathOf("KARVELON.DAT"));

  // What the kernel answers this user, tried beside the tool.
  const AsNobody probe = RunAsNobody([&] {
    AsNobody done;
    const std::string link = folder.PathOf("probe");
    done.status = ::link(folder.PathOf("KARVELON.DAT").c_str(), link.c_str()) == 0 ? 0 : errno;
    ::unlink(link.c_str());
    const int fd = ::open(folder.PathOf("owned").c_str(), O_RDWR | O_CREAT, 0644);
    done.out = ::fchown(fd, 0, 0) == 0 ? "0" : std::to_string(errno);
    ::close(fd);
    ::unlink(folder.PathOf("owned").c_str());
    return done;
  });
  ASSERT_EQ(probe.out, std::to_string(EPERM)) << "giving a file to root was not refused";
  if (probe.status != EPERM) {
    GTEST_SKIP() << "hard links are not refused here (fs.protected_hardlinks is off)";
  }

  const AsNobody run = RunAsNobody([&] {
    RunResult result = RunBinary(folder.path(), {"delete", "bob"}, "y");
    return AsNobody{result.status, result.out, result.err};
  });

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("BOB's Record Has Been Deleted."), std::string::npos) << run.out;
  EXPECT_EQ(folder.Read("KARVELON.DAT"),
            Bytes<UserRecord>({MakeUser("ALICE", 1), MakeUser("CAROL", 3)}));
  EXPECT_EQ(folder.Read("KARVELON.OLD"), ThreePlayers());
  for (const char* name : {"KARVELON.DAT", "KARVELON.OLD"}) {
    SCOPED_TRACE(name);
    const struct stat now = StatOf(folder.PathOf(name));
    EXPECT_NE(now.st_ino, before.st_ino) << "a copy, not the former file";
    EXPECT_EQ(now.st_uid, kNobody);
    EXPECT_EQ(now.st_mode & 07777, kMode);
  }
  EXPECT_EQ(folder.Snapshot().size(), 2u);
}

}  // namespace
}  // namespace kvmaint::testing
