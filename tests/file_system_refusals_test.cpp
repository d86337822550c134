// The real file system's answers to refusals, run for real: those that only an ordinary user
// meets as a user other than root (the suite runs as root, which the kernel refuses little), and
// those of file systems without hard links by a system-call filter that gives the kernel's own
// answer in their place.

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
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

// What a child sends back: a status and the bytes of standard output and error.
struct ChildRun {
  int status = -1;
  std::string out;
  std::string err;
  bool prepared = true;  // false: the child could not be set up as asked
};

constexpr int kNotPrepared = 77;

// `work` in a forked child that `prepare` has set up first (a different user, a system-call
// filter): what neither this process nor another test must see.
template <typename Prepare, typename Work>
ChildRun RunInChild(Prepare prepare, Work work) {
  int report[2];
  if (::pipe(report) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    if (!prepare()) {
      ::_exit(kNotPrepared);
    }
    ChildRun done = work();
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
  ChildRun done;
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == kNotPrepared) {
    done.prepared = false;
    return done;
  }
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status;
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

bool BecomeNobody() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0;
}

// The tool's run in the folder, as the child's work.
ChildRun DeleteBob(const TempFolder& folder) {
  RunResult result = RunBinary(folder.path(), {"delete", "bob"}, "y");
  return ChildRun{result.status, result.out, result.err};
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
  if (const std::string why = WhyUserCannotRunIn(folder.path(), kNobody); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const struct stat before = StatOf(folder.PathOf("KARVELON.DAT"));

  // What the kernel answers this user, tried beside the tool.
  const ChildRun probe = RunInChild(BecomeNobody, [&] {
    ChildRun done;
    const std::string link = folder.PathOf("probe");
    done.status = ::link(folder.PathOf("KARVELON.DAT").c_str(), link.c_str()) == 0 ? 0 : errno;
    ::unlink(link.c_str());
    const int fd = ::open(folder.PathOf("owned").c_str(), O_RDWR | O_CREAT, 0644);
    done.out = ::fchown(fd, 0, 0) == 0 ? "0" : std::to_string(errno);
    ::close(fd);
    ::unlink(folder.PathOf("owned").c_str());
    return done;
  });
  ASSERT_TRUE(probe.prepared) << "the child could not become nobody";
  ASSERT_EQ(probe.out, std::to_string(EPERM)) << "giving a file to root was not refused";
  if (probe.status != EPERM) {
    GTEST_SKIP() << "hard links are not refused here (fs.protected_hardlinks is off)";
  }

  const ChildRun run = RunInChild(BecomeNobody, [&] { return DeleteBob(folder); });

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

// Makes every hard link of this process and its children fail with `error_number`, as a file
// system without hard links answers; false where no such filter can be set.
bool RefuseLinks(int error_number) {
#if defined(__x86_64__)
  constexpr uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
  constexpr uint32_t kArchitecture = 0;
  return false;
#endif
  const auto statement = [](uint16_t code, uint32_t k) { return sock_filter{code, 0, 0, k}; };
  const auto jump = [](uint16_t code, uint32_t k, uint8_t if_true, uint8_t if_false) {
    return sock_filter{code, if_true, if_false, k};
  };
  const uint32_t refuse =
      SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error_number) & SECCOMP_RET_DATA);
  std::vector<sock_filter> program = {
      statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      jump(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      jump(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
      statement(BPF_RET | BPF_K, refuse),
#ifdef __NR_link
      jump(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 0, 1),
      statement(BPF_RET | BPF_K, refuse),
#endif
      statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// The answers of a file system without hard links make the deletion keep a copy as the backup;
// any other failed link is a failure, told, with the files as they were.
TEST(RealFileSystem, ADeletionKeepsACopyWhereTheFileSystemHasNoHardLinks) {
  struct Case {
    int error_number;
    bool copied;  // false: the failure is told
  };
  const Case kCases[] = {
      {EPERM, true},  {ENOSYS, true}, {EOPNOTSUPP, true}, {EXDEV, true},
      {EMLINK, true}, {EIO, false},   {EACCES, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::strerror(c.error_number));
    TempFolder folder;
    folder.Write("KARVELON.DAT", ThreePlayers());
    const auto before = folder.Snapshot();
    const ino_t inode = StatOf(folder.PathOf("KARVELON.DAT")).st_ino;

    const ChildRun run =
        RunInChild([&] { return RefuseLinks(c.error_number); }, [&] { return DeleteBob(folder); });
    if (!run.prepared) {
      GTEST_SKIP() << "no system-call filter can refuse hard links here";
    }

    if (c.copied) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(folder.Read("KARVELON.DAT"),
                Bytes<UserRecord>({MakeUser("ALICE", 1), MakeUser("CAROL", 3)}));
      EXPECT_EQ(folder.Read("KARVELON.OLD"), ThreePlayers());
      EXPECT_NE(StatOf(folder.PathOf("KARVELON.OLD")).st_ino, inode) << "a copy, not a link";
      EXPECT_EQ(folder.Snapshot().size(), 2u);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(std::strerror(c.error_number)), std::string::npos) << run.err;
      EXPECT_EQ(run.out.find("Has Been Deleted"), std::string::npos) << run.out;
      EXPECT_EQ(folder.Snapshot(), before);
    }
  }
}

}  // namespace
}  // namespace kvmaint::testing
