#include "platform/lock_holder.h"

#include <signal.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace kvmaint {

namespace {

constexpr size_t kLongestCommand = 60;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 4242 fe:00:131 0 EOF". Waiters carry a
// "->" before their type and hold nothing.
std::optional<pid_t> HolderInTable(const std::string& table, const std::string& file) {
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string number, type, kind, access, where;
    long pid = 0;
    if (fields >> number >> type >> kind >> access >> pid >> where && type == "FLOCK" &&
        where == file && pid > 0 && pid != ::getpid()) {
      return static_cast<pid_t>(pid);
    }
  }
  return std::nullopt;
}

// argv[0] without its folder, then the arguments, so that the line reads as it was typed.
std::string CommandOf(int64_t pid) {
  std::string raw = ReadWhole("/proc/" + std::to_string(pid) + "/cmdline");
  while (!raw.empty() && raw.back() == '\0') {
    raw.pop_back();
  }
  size_t first_end = raw.find('\0');
  size_t slash = raw.rfind('/', first_end == std::string::npos ? raw.size() : first_end);
  if (slash != std::string::npos) {
    raw.erase(0, slash + 1);
  }
  std::string command;
  for (char c : raw) {
    // The line goes to the operator's terminal: nothing in it may act on the terminal.
    unsigned char u = static_cast<unsigned char>(c);
    command += c == '\0' ? ' ' : (u < 0x20 || u == 0x7F) ? '?' : c;
  }
  if (command.size() > kLongestCommand) {
    command.resize(kLongestCommand - 3);
    command += "...";
  }
  return command;
}

// Field 22 of /proc/<pid>/stat is the start in clock ticks after boot; "btime" of /proc/stat is
// the boot in seconds since 1970.
std::optional<int64_t> StartOf(int64_t pid) {
  std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) {
    return std::nullopt;
  }
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) {
    return std::nullopt;
  }
  std::istringstream system(ReadWhole("/proc/stat"));
  for (std::string line; std::getline(system, line);) {
    std::istringstream words(line);
    std::string key;
    long long boot = 0;
    long hertz = ::sysconf(_SC_CLK_TCK);
    if (words >> key >> boot && key == "btime" && hertz > 0) {
      return static_cast<int64_t>(boot) + static_cast<int64_t>(ticks) / hertz;
    }
  }
  return std::nullopt;
}

}  // namespace

ProcessIdentity ThisProcess() {
  ProcessIdentity me;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) {
    me.host = host;
  }
  me.pid = ::getpid();
  me.started = StartOf(me.pid).value_or(0);
  return me;
}

std::optional<LockHolder> RunningProcess(int64_t pid, int64_t started) {
  // An id that no pid_t holds names no process of this machine.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() ||
      (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
    return std::nullopt;
  }
  // A process of another user answers EPERM, and still runs. Its start tells it from a later
  // process that was given the same id.
  std::optional<int64_t> start = StartOf(pid);
  if (start && *start != started) {
    return std::nullopt;
  }
  LockHolder holder;
  holder.pid = pid;
  holder.command = CommandOf(pid);
  holder.started = start;
  return holder;
}

std::optional<LockHolder> FindLockHolder(uint64_t device, uint64_t inode) {
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(device), ::minor(device),
                static_cast<unsigned long long>(inode));
  std::optional<pid_t> pid = HolderInTable(ReadWhole("/proc/locks"), file);
  if (!pid) {
    return std::nullopt;
  }
  LockHolder holder;
  holder.pid = *pid;
  holder.command = CommandOf(*pid);
  holder.started = StartOf(*pid);
  return holder;
}

std::string ShownCommandLine(int64_t pid) {
  return CommandOf(pid);
}

}  // namespace kvmaint
