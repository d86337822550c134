#include "run/folder_lock.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "data/data_files.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/lock_holder.h"
#include "run/console_ops.h"

namespace kvmaint {

namespace {

// A holder that lets go within this long is waited for, so that a moment's hold never refuses.
constexpr auto kPatience = std::chrono::seconds(1);
constexpr auto kPause = std::chrono::milliseconds(50);

// kKeptHead + "<name>" + kKeptTail
constexpr std::string_view kKeptHead = "Kept ";
constexpr std::string_view kKeptTail =
    ", Left By An Interrupted Deletion Or Restore: It May Hold The Only Copy Of A Backup.";

constexpr size_t kLongestLockFile = 1024;

// The lock file as it stands: its inode and text; nullopt when there is none.
struct LockFileNow {
  uint64_t inode = 0;
  std::string text;
};
std::optional<LockFileNow> ReadLockFile(FileSystem& fs) {
  if (!fs.LinkStat(kLockFile)) {
    return std::nullopt;
  }
  std::unique_ptr<File> file;
  try {
    file = fs.Open(kLockFile, OpenMode::kReadOnly);
  } catch (const Failure& failure) {
    if (failure.error_number() == ENOENT) {
      return std::nullopt;  // removed meanwhile
    }
    throw;
  }
  LockFileNow now;
  now.inode = file->Info().inode;
  now.text.resize(kLongestLockFile);
  now.text.resize(file->ReadAt(0, now.text.data(), now.text.size()));
  file->Close();
  return now;
}

FolderLock Busy(std::optional<LockHolder> holder) {
  FolderLock lock;
  lock.state = FolderLock::State::kBusy;
  lock.holder = std::move(holder);
  lock.by_lock_file = true;
  return lock;
}

// Whom a lock file names as its holder: the busy lock, or nullopt when its run has ended on
// this machine (then `owner` says which).
std::optional<FolderLock> HolderOf(const LockFileNow& file, const ProcessIdentity& me,
                                   std::optional<ProcessIdentity>& owner) {
  owner = ReadLockFileText(file.text);
  if (!owner) {
    return Busy(std::nullopt);
  }
  if (owner->host != me.host) {
    LockHolder holder;
    holder.pid = owner->pid;
    holder.started = owner->started;
    holder.host = owner->host;
    return Busy(holder);
  }
  if (std::optional<LockHolder> running = RunningProcess(owner->pid, owner->started)) {
    return Busy(running);
  }
  return std::nullopt;
}

// The folder's lock by the lock file, where the folder itself cannot be locked (`error_number`
// says why). A lock file whose run has ended on this machine is told and taken over; one of
// another machine never is.
FolderLock LockWithFile(Session& session, int error_number, std::optional<int64_t>& taken_over) {
  FileSystem& fs = session.fs;
  const ProcessIdentity me = ThisProcess();
  FolderLock unsupported;
  unsupported.state = FolderLock::State::kUnsupported;
  unsupported.error_number = error_number;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::unique_ptr<File> file;
    try {
      file = fs.CreateNew(kLockFile, kLockFile);
    } catch (const Failure& failure) {
      unsupported.error_number = failure.error_number();
      return unsupported;  // a folder where nothing can be made (read-only)
    }
    if (file) {
      try {
        const std::string text = LockFileText(me, "\n");
        file->WriteAt(0, text.data(), text.size());
        file->Sync();
        file->Close();
      } catch (const Failure& failure) {
        file.reset();
        try {
          fs.Remove(kLockFile);
        } catch (const Failure&) {
          // The first failure is the one to tell; a lock file that names nobody stays.
        }
        unsupported.error_number = failure.error_number();
        return unsupported;
      }
      session.holds_lock_file = true;
      // Interrupted (Ctrl-C, a hang-up), the run takes its lock file with it.
      fs.RemoveIfKilled(kLockFile);
      return FolderLock{};
    }
    std::optional<LockFileNow> now = ReadLockFile(fs);
    if (!now) {
      continue;
    }
    std::optional<ProcessIdentity> owner;
    if (std::optional<FolderLock> busy = HolderOf(*now, me, owner)) {
      return *busy;
    }
    // Its run has ended. Removed only while it is still that file: another run that took it
    // over meanwhile keeps its own.
    std::optional<FileInfo> entry = fs.LinkStat(kLockFile);
    if (entry && entry->inode == now->inode) {
      fs.Remove(kLockFile);
      taken_over = owner->pid;
    }
  }
  return Busy(std::nullopt);
}

FolderLock TryLock(Session& session, std::optional<int64_t>& taken_over) {
  const FolderLock lock = session.fs.LockFolder();
  if (lock.state == FolderLock::State::kHeld) {
    // A run on a machine whose lock of this folder fails holds it by the lock file: that one
    // counts too. One whose run has ended is left for such a run to take over.
    if (std::optional<LockFileNow> now = ReadLockFile(session.fs)) {
      std::optional<ProcessIdentity> owner;
      if (std::optional<FolderLock> busy = HolderOf(*now, ThisProcess(), owner)) {
        session.fs.UnlockFolder();
        return *busy;
      }
    }
    return lock;
  }
  if (lock.state != FolderLock::State::kUnsupported) {
    return lock;
  }
  return LockWithFile(session, lock.error_number, taken_over);
}

}  // namespace

std::string HolderLine(const FolderLock& lock) {
  if (!lock.holder) {
    return lock.by_lock_file ? kLockFile + std::string(kUnnamedLock)
                             : std::string(kFolderBusyUnknown);
  }
  const LockHolder& holder = *lock.holder;
  std::string line;
  if (!holder.host.empty()) {
    line = std::string(kLockedHead) + std::to_string(holder.pid) + std::string(kLockedOnHost) +
           holder.host;
  } else {
    line = std::string(kFolderBusyHead) + std::to_string(holder.pid);
    if (!holder.command.empty()) {
      line += " (" + holder.command + ")";
    }
  }
  if (holder.started) {
    if (std::string started = LocalTimeText(*holder.started); !started.empty()) {
      line += std::string(kFolderBusyStarted) + started;
    }
  }
  return line + ".";
}

std::string RemovalLine(const FolderLock& lock) {
  if (!lock.by_lock_file) {
    return {};
  }
  if (!lock.holder) {
    return std::string(kRemoveUnnamedHead) + kLockFile + std::string(kRemoveTail);
  }
  if (!lock.holder->host.empty()) {
    return std::string(kRemoveHead) + kLockFile + std::string(kRemoveTail);
  }
  return {};
}

bool LockGameFolder(Session& session) {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  // Told after the leftovers, which come first.
  std::optional<int64_t> taken_over;
  for (;;) {
    const FolderLock lock = TryLock(session, taken_over);
    switch (lock.state) {
      case FolderLock::State::kHeld:
        session.holds_folder_lock = true;
        TellKeptLeftovers(session);
        if (taken_over) {
          Tell(session.console, kLockFile + std::string(kTakenOverHead) +
                                    std::to_string(*taken_over) + std::string(kTakenOverTail));
        }
        return true;
      case FolderLock::State::kUnsupported:
        session.console.WriteError("kvmaint: " + std::string(kLockWarningHead) +
                                   std::strerror(lock.error_number) +
                                   std::string(kLockWarningTail));
        TellKeptLeftovers(session);
        return true;
      case FolderLock::State::kBusy:
        if (std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(kPause);
          continue;
        }
        Tell(session.console, HolderLine(lock));
        if (std::string removal = RemovalLine(lock); !removal.empty()) {
          WriteLine(session.console, removal);
        }
        return false;
    }
  }
}

void UnlockGameFolder(Session& session) {
  if (!session.holds_folder_lock) {
    return;
  }
  session.holds_folder_lock = false;
  if (!session.holds_lock_file) {
    session.fs.UnlockFolder();
    return;
  }
  session.holds_lock_file = false;
  session.fs.RemoveIfKilled({});
  try {
    session.fs.Remove(kLockFile);
  } catch (const Failure& failure) {
    session.console.WriteError("kvmaint: " + std::string(kUnlockWarningHead) + kLockFile + " (" +
                               std::strerror(failure.error_number()) + ")" +
                               std::string(kUnlockWarningTail));
  }
}

std::optional<FolderLock> FolderHolder(Session& session) {
  if (std::optional<LockHolder> holder = session.fs.FolderLockHolder()) {
    FolderLock lock;
    lock.state = FolderLock::State::kBusy;
    lock.holder = std::move(holder);
    return lock;
  }
  const std::optional<LockFileNow> now = ReadLockFile(session.fs);
  if (!now) {
    return std::nullopt;
  }
  std::optional<ProcessIdentity> owner;
  return HolderOf(*now, ThisProcess(), owner);
}

void TellKeptLeftovers(Session& session) {
  if (session.leftovers_told) {
    return;
  }
  session.leftovers_told = true;
  for (const std::string& leftover : TemporaryFiles(session.fs, kBackupInWaitingExtension)) {
    Tell(session.console, std::string(kKeptHead) + leftover + std::string(kKeptTail));
  }
}

}  // namespace kvmaint
