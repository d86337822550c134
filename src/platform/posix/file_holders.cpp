#include "platform/file_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/lock_holder.h"

namespace kvmaint {

namespace {

// Keeps the lease's break signal (SIGIO) away while a lease is held: a process that opens the
// file in that moment makes the kernel send it, and its default action would end the run. One
// that came is taken back before the signal is let through again.
class BreakSignalBlocked {
 public:
  BreakSignalBlocked() {
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGIO);
    sigprocmask(SIG_BLOCK, &signal_, &before_);
  }
  ~BreakSignalBlocked() {
    if (sigismember(&before_, SIGIO) == 0) {
      const timespec none{};
      while (sigtimedwait(&signal_, nullptr, &none) == SIGIO) {
      }
    }
    sigprocmask(SIG_SETMASK, &before_, nullptr);
  }
  BreakSignalBlocked(const BreakSignalBlocked&) = delete;
  BreakSignalBlocked& operator=(const BreakSignalBlocked&) = delete;

 private:
  sigset_t signal_;
  sigset_t before_;
};

enum class Lease { kGranted, kRefused, kCannotAsk };

// Takes a lease of `type` on the open file and gives it back at once. Only the file's owner
// (or root) may ask, and not every file system can answer.
Lease AskLease(int fd, int type) {
  if (::fcntl(fd, F_SETLEASE, type) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return Lease::kGranted;
  }
  return errno == EAGAIN ? Lease::kRefused : Lease::kCannotAsk;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The "flags:" line of /proc/<pid>/fdinfo/<fd> holds the open flags in octal.
bool OpenForWriting(const std::string& fdinfo) {
  const std::string text = ReadWhole(fdinfo);
  const size_t at = text.find("flags:");
  if (at == std::string::npos) {
    return false;
  }
  const long flags = std::strtol(text.c_str() + at + 6, nullptr, 8);
  return (flags & O_ACCMODE) != O_RDONLY;
}

// A line of /proc/<pid>/maps: "7f00-7f10 rw-s 00000000 fe:01 1234   /path". A shared writable
// mapping writes to the file even after its descriptor was closed.
void LookAtMappings(const std::string& maps, dev_t device, ino_t inode, bool& holds, bool& writes) {
  std::istringstream lines(ReadWhole(maps));
  for (std::string line; std::getline(lines, line);) {
    char permissions[5] = {};
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long number = 0;
    if (std::sscanf(line.c_str(), "%*x-%*x %4s %*x %x:%x %llu", permissions, &major, &minor,
                    &number) == 4 &&
        number == inode && ::makedev(major, minor) == device) {
      holds = true;
      writes = writes || (permissions[1] == 'w' && permissions[3] == 's');
    }
  }
}

// Whether the process holds the file, through a descriptor or (with `mappings`) a mapping, and
// then whether it may write to it. A process whose descriptors this run may not read sets
// `hidden`.
std::optional<bool> LookAtProcess(long pid, dev_t device, ino_t inode, bool mappings,
                                  bool& hidden) {
  const std::string base = "/proc/" + std::to_string(pid);
  const int fds = ::open((base + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fds < 0) {
    hidden = hidden || errno == EACCES || errno == EPERM;
    return std::nullopt;  // else it has ended meanwhile
  }
  DIR* entries = ::fdopendir(fds);
  if (entries == nullptr) {
    ::close(fds);
    return std::nullopt;
  }
  bool holds = false;
  bool writes = false;
  errno = 0;
  while (const dirent* entry = ::readdir(entries)) {
    struct stat st;
    if (entry->d_name[0] == '.' || ::fstatat(fds, entry->d_name, &st, 0) != 0 ||
        st.st_dev != device || st.st_ino != inode) {
      continue;
    }
    holds = true;
    writes = writes || OpenForWriting(base + "/fdinfo/" + entry->d_name);
  }
  hidden = hidden || errno == EACCES || errno == EPERM;
  ::closedir(entries);
  if (mappings && !writes) {
    LookAtMappings(base + "/maps", device, inode, holds, writes);
  }
  if (!holds) {
    return std::nullopt;
  }
  return writes;
}

// The lease is given back, and the break signal let through again, when the watch goes.
class LeaseWatch : public WriterWatch {
 public:
  explicit LeaseWatch(int fd) : fd_(fd) {}
  ~LeaseWatch() override {
    ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    ::close(fd_);
  }
  LeaseWatch(const LeaseWatch&) = delete;
  LeaseWatch& operator=(const LeaseWatch&) = delete;

  // A process that opens the file for writing starts the lease's break, which the kernel shows
  // as the lease going to F_UNLCK.
  bool Undisturbed() override { return ::fcntl(fd_, F_GETLEASE) == F_RDLCK; }

 private:
  BreakSignalBlocked blocked_;  // from before the lease is taken until after it is given back
  int fd_;
};

}  // namespace

std::unique_ptr<WriterWatch> WatchFileWriters(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  auto watch = std::make_unique<LeaseWatch>(fd);
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
    return nullptr;  // the watch closes the file
  }
  return watch;
}

std::vector<FileHolder> LookUpFileHolders(uint64_t device, uint64_t inode, bool mappings,
                                          bool& hidden) {
  std::vector<FileHolder> writers;
  std::vector<FileHolder> readers;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) {
    hidden = true;
    return writers;
  }
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(processes)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0 || pid == self) {
      continue;
    }
    if (std::optional<bool> writes = LookAtProcess(pid, device, inode, mappings, hidden)) {
      FileHolder holder{static_cast<int64_t>(pid), ShownCommandLine(static_cast<int64_t>(pid)),
                        *writes};
      (*writes ? writers : readers).push_back(std::move(holder));
    }
  }
  ::closedir(processes);
  writers.insert(writers.end(), readers.begin(), readers.end());
  return writers;
}

FileHolders FindFileHolders(int folder, const std::string& name) {
  FileHolders holders;
  struct stat st;
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  Lease anyone = Lease::kCannotAsk;
  Lease writer = Lease::kCannotAsk;
  if (fd >= 0) {
    if (::fstat(fd, &st) == 0) {
      BreakSignalBlocked blocked;
      anyone = AskLease(fd, F_WRLCK);
      writer = anyone == Lease::kGranted ? Lease::kGranted : AskLease(fd, F_RDLCK);
    }
    ::close(fd);
    if (anyone == Lease::kGranted) {
      return holders;  // nobody else has it open
    }
  } else if (::fstatat(folder, name.c_str(), &st, 0) != 0) {
    return holders;  // no such file
  }
  // The mappings of every process cost about as much again as their descriptors: they are
  // looked at only where the kernel could not answer, or said that a writer holds the file
  // and no descriptor shows one.
  bool hidden = false;
  holders.named = LookUpFileHolders(st.st_dev, st.st_ino, writer == Lease::kCannotAsk, hidden);
  if (writer == Lease::kRefused && holders.FirstWriter() == nullptr) {
    holders.named = LookUpFileHolders(st.st_dev, st.st_ino, true, hidden);
  }
  holders.writer = writer == Lease::kRefused || holders.FirstWriter() != nullptr;
  return holders;
}

}  // namespace kvmaint
