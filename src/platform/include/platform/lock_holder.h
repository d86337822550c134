#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The text of a lock file: a first line that says what it is, then the machine, the process id
// and the process's start, each after its key and a blank, each line ended by `line_end`.
std::string LockFileText(const ProcessIdentity& owner, std::string_view line_end);

// The process a lock file's text names; nullopt when the text says nothing that can be read:
// not a lock file's, or cut short while its holder is still writing it (a line without its
// end counts as not written yet). Lines may end in LF or CR LF.
std::optional<ProcessIdentity> ReadLockFileText(std::string_view text);

// The process `pid` of this machine, when it runs and began at `started` (seconds since 1970):
// its command line and start. nullopt when it has ended (or another one has its id since).
std::optional<LockHolder> RunningProcess(int64_t pid, int64_t started);

// The command line of the process, as the operator is shown it: argv[0] without its folder,
// blanks between the arguments, control bytes as '?', at most 60 characters.
std::string ShownCommandLine(int64_t pid);

}  // namespace kvmaint
