#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kvmaint::testing {

// Wraps a file system, numbers every operation on it, on the files it opens and on the other
// folders it opens (1, 2, ...), and fails the one chosen with the errno that fits it: ENOSPC for
// writes and flushes, EIO for reads, EACCES for opens, renames, removals and the rest. Existence
// tests fail as "absent". A failed write that would grow its file first writes what a full disk
// takes: the part within the file and half of the rest.
class FaultyFileSystem : public FileSystem {
 public:
  struct Options {
    int fail_at = 0;                        // 0: no failure
    int fail_also_at = 0;                   // a second operation to fail, 0: none
    bool refuse_links = false;              // Link answers "not supported", as on FAT
    bool refuse_exchange = false;           // Exchange answers "not supported", as on FAT
    std::set<std::string> read_only;        // names whose open for writing is refused (EACCES)
    std::function<void(int)> on_operation;  // called before each operation with its number
    // Answers FindHolders in place of the system (not counted), so that a test can make up
    // other processes; unset, the wrapped file system answers.
    std::function<FileHolders(const std::string& name)> holders;
    // Answers FolderLockHolder in place of the system's lock table, so that a test can make up
    // another run holding the folder; unset, the wrapped file system answers.
    std::function<std::optional<LockHolder>()> folder_holder;
    // Whether WatchForWriters asks the wrapped file system. By default not when a test acts
    // between operations (on_operation) or makes up holders: a write of the test process itself
    // would wait in its open for the watch it is inside of.
    std::optional<bool> watch_writers;
    int names_taken = 0;  // CreateNew and Link find this many names taken before one is free
    // The folder refuses its own lock (ENOLCK), as a network folder without a lock service does;
    // its lock table shows no holder.
    bool refuse_locks = false;
    int busy_locks = 0;  // LockFolder finds another holder this many times before it succeeds
  };

  FaultyFileSystem(std::unique_ptr<FileSystem> inner, Options options);

  std::unique_ptr<File> Open(const std::string& name, OpenMode mode) override;
  std::unique_ptr<File> CreateNew(const std::string& name, const std::string& shown_name) override;
  void CheckWritable(const std::string& name) override;
  std::string ReadLink(const std::string& name) override;
  FileHolders FindHolders(const std::string& name) override;
  std::unique_ptr<WriterWatch> WatchForWriters(const std::string& name) override;
  // A failure chosen here answers "cannot lock" (ENOLCK), as a network folder would.
  FolderLock LockFolder() override;
  void UnlockFolder() override;
  // Not counted: a look at the system's lock table.
  std::optional<LockHolder> FolderLockHolder() override;
  std::optional<FileInfo> Stat(const std::string& name) override;
  std::optional<FileInfo> LinkStat(const std::string& name) override;
  void Rename(const std::string& from, const std::string& to) override;
  bool Exchange(const std::string& a, const std::string& b) override;
  void Remove(const std::string& name) override;
  LinkResult Link(const std::string& existing, const std::string& new_name) override;
  void SyncFolder() override;
  std::vector<std::string> ListFolder() override;
  std::unique_ptr<FileSystem> OpenFolder(const std::string& path) override;
  // Not counted: the lookup of a name, as the wrapped file system answers it.
  std::string StoredName(const std::string& name) override { return inner_->StoredName(name); }
  // Not counted: nothing is done until a signal ends the process.
  void RemoveIfKilled(const std::string& name) override { inner_->RemoveIfKilled(name); }

  int operations() const { return state_->count; }
  // "open KARVELON.DAT", "write EXPORT.~TX", ... one a counted operation.
  const std::vector<std::string>& log() const { return state_->log; }
  // True when the chosen operation came and was failed.
  bool failed() const { return state_->failed; }

  // Counts an operation; throws the injected failure for the chosen one.
  void Step(const std::string& what, const std::string& name, int error_number);
  // Counts an operation; true when it is the one to fail (for calls that answer instead).
  bool StepFails(const std::string& what, const std::string& name);

 private:
  // Shared with the file systems of the other folders opened through this one.
  struct State {
    Options options;
    int count = 0;
    bool failed = false;
    std::vector<std::string> log;
  };

  FaultyFileSystem(std::shared_ptr<State> state, std::unique_ptr<FileSystem> inner);

  std::unique_ptr<FileSystem> inner_;
  std::shared_ptr<State> state_;
};

}  // namespace kvmaint::testing
