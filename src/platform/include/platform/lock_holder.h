#pragma once

#include <sys/types.h>

#include <optional>

#include "platform/file_system.h"

namespace kvmaint {

// The process that holds a whole-file lock (flock) on the file `device`:`inode`, as the
// system's lock table shows it; nullopt where it does not (another pid namespace, no /proc).
std::optional<LockHolder> FindLockHolder(dev_t device, ino_t inode);

}  // namespace kvmaint
