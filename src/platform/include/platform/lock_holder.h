#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace kvmaint {

// The process that holds a whole-file lock (flock) on the file `device`:`inode`, as the
// system's lock table shows it; nullopt where it does not (another pid namespace, no /proc).
std::optional<LockHolder> FindLockHolder(uint64_t device, uint64_t inode);

// This process as a lock file names it: this machine's name, the process id, its start.
struct ProcessIdentity {
  std::string host;
  int64_t pid = 0;
  int64_t started = 0;  // seconds since 1970, as LockHolder::started
};
ProcessIdentity ThisProcess();

// The process `pid` of this machine, when it runs and began at `started` (seconds since 1970):
// its command line and start. nullopt when it has ended (or another one has its id since).
std::optional<LockHolder> RunningProcess(int64_t pid, int64_t started);

// The command line of the process, as the operator is shown it: argv[0] without its folder,
// blanks between the arguments, control bytes as '?', at most 60 characters.
std::string ShownCommandLine(int64_t pid);

}  // namespace kvmaint
