#include "platform/lock_holder.h"

#include <process.h>

namespace kvmaint {

std::optional<LockHolder> FindLockHolder(uint64_t /*device*/, uint64_t /*inode*/) {
  return std::nullopt;
}

ProcessIdentity ThisProcess() {
  ProcessIdentity me;
  me.pid = ::_getpid();
  return me;
}

std::optional<LockHolder> RunningProcess(int64_t /*pid*/, int64_t /*started*/) {
  return std::nullopt;
}

std::string ShownCommandLine(int64_t /*pid*/) {
  return "";
}

}  // namespace kvmaint
