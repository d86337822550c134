/*
 * Takes and releases the folder lock for a session, and words the refusal when another holder has
 * it. A true result from LockGameFolder means the run may go on, not that the lock is held:
 * without lock support it warns and still returns true. The session's flag records the difference
 * for UnlockGameFolder.
 */
#include "run/folder_lock.h"

#include <cstring>
#include <string>

#include "run/console_ops.h"

namespace kvmaint {

std::string HolderLine(const FolderLock& lock) {
  if (!lock.holder) {
    return std::string(kFolderBusyUnknown);
  }
  std::string line = std::string(kFolderBusyHead) + std::to_string(lock.holder->pid);
  if (!lock.holder->command.empty()) {
    line += " (" + lock.holder->command + ")";
  }
  if (lock.holder->started) {
    // An unconvertible time comes back empty, and the whole started phrase is then dropped.
    if (std::string started = LocalTimeText(*lock.holder->started); !started.empty()) {
      line += std::string(kFolderBusyStarted) + started;
    }
  }
  return line + ".";
}

bool LockGameFolder(Session& session) {
  const FolderLock lock = session.fs.LockFolder();
  switch (lock.state) {
    case FolderLock::State::kHeld:
      session.holds_folder_lock = true;
      return true;
    case FolderLock::State::kUnsupported:
      session.console.WriteError("kvmaint: " + std::string(kLockWarningHead) +
                                 std::strerror(lock.error_number) + std::string(kLockWarningTail));
      return true;
    case FolderLock::State::kBusy:
      Tell(session.console, HolderLine(lock));
      return false;
  }
  return false;
}

void UnlockGameFolder(Session& session) {
  // Clearing the flag makes a second call do nothing.
  if (session.holds_folder_lock) {
    session.fs.UnlockFolder();
    session.holds_folder_lock = false;
  }
}

}  // namespace kvmaint
