#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace kvmaint {

// What the tool needs to know of a directory entry.
struct FileInfo {
  uint64_t device = 0;
  uint64_t inode = 0;
  // Type and permission bits, as POSIX stat gives them (the kType* values below); where the
  // system has no modes, a regular file or folder with 0666 or 0777.
  uint32_t mode = 0;
  uint32_t owner = 0;  // user and group ids; 0 where the system has none
  uint32_t group = 0;
  int64_t size = 0;
  int64_t modified = 0;  // the time of the last change of the content, seconds since 1970
  bool IsRegular() const;
  bool IsSymbolicLink() const;

  // The file-type field of `mode` and its values, the same on every system.
  static constexpr uint32_t kTypeBits = 0170000;
  static constexpr uint32_t kTypeRegular = 0100000;
  static constexpr uint32_t kTypeFolder = 0040000;
  static constexpr uint32_t kTypeSymbolicLink = 0120000;
};

// One open file. Every call goes straight to the file: nothing is cached between calls.
// A failed call throws Failure naming the operation, the file and the system's reason.
class File {
 public:
  virtual ~File() = default;
  // Length of the file in bytes, now.
  virtual int64_t Size() = 0;
  // The open file's own information (identity, permissions, owner).
  virtual FileInfo Info() = 0;
  // Reads up to `length` bytes at `offset`; returns fewer only where the file ends.
  virtual size_t ReadAt(int64_t offset, void* buffer, size_t length) = 0;
  // Writes all `length` bytes at `offset`, growing the file when needed.
  virtual void WriteAt(int64_t offset, const void* buffer, size_t length) = 0;
  // Cuts the file to `length` bytes.
  virtual void Truncate(int64_t length) = 0;
  // Flushes the file's data to the disk.
  virtual void Sync() = 0;
  // Gives the file these permission bits, and this owner and group where the system allows it.
  virtual void CopyOwnership(const FileInfo& like) = 0;
  // Closes the file; a failed close is reported. The destructor closes silently.
  virtual void Close() = 0;
  // False when the file was opened for reading only.
  virtual bool IsWritable() const = 0;
};

// Who holds the folder's lock, as far as the system tells.
struct LockHolder {
  int64_t pid = 0;
  std::string command;  // its command line, blanks for the separators; empty when unknown
  std::optional<int64_t> started;  // when the process started, seconds since 1970
  std::string host;  // the machine, when a lock file names another one than this; else empty
};

// Another process that has a file open, as far as the system lets this run see it.
struct FileHolder {
  int64_t pid = 0;
  std::string command;  // its command line, as LockHolder's; empty when unknown
  bool writes = false;  // open for writing, or mapped shared and writable
};

// Who else has a file open. A writer may be known without a name: the system said one holds
// the file open for writing, but it is a process this run may not inspect.
struct FileHolders {
  bool writer = false;            // some other process may write to the file now
  std::vector<FileHolder> named;  // the ones that could be named, writers first
  // The first named writer; nullptr when there is none to name.
  const FileHolder* FirstWriter() const;
};

// A read lease on one file, held from FileSystem::WatchForWriters until this goes.
class WriterWatch {
 public:
  virtual ~WriterWatch() = default;
  // True while no process has opened the file for writing (or cut it) since the watch began.
  virtual bool Undisturbed() = 0;
};

// The outcome of trying to lock the folder.
struct FolderLock {
  enum class State {
    kHeld,         // this run holds it until it ends (or UnlockFolder)
    kBusy,         // another run holds it
    kUnsupported,  // the file system cannot lock (error_number says why)
  };
  State state = State::kHeld;
  int error_number = 0;
  std::optional<LockHolder> holder;  // for kBusy, when the holder can be found
  bool by_lock_file = false;         // for kBusy: the holder is known by a lock file
};

enum class OpenMode {
  kDataFile,  // read and write, shared, no lock; created empty (0666 less umask) when missing,
              // never through a symbolic link that points nowhere
  kDataFileForReading,  // for reading only; a missing file is created empty, as for kDataFile
  kReadOnly,            // an existing file, for reading only
  kCreateTruncate,  // the tool's own file: created or emptied, read and write, not followed if a
                    // link
};

// Every file-system call the tool makes, relative to one folder (the current one), so that it
// can be mocked out for tests. Names are plain entry names in that folder.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a file as `mode` says; throws Failure when it cannot. Anything but a regular file
  // under the name is refused (NotARegularFile), never opened, except for kCreateTruncate.
  virtual std::unique_ptr<File> Open(const std::string& name, OpenMode mode) = 0;
  // Creates `name` for reading and writing where no entry of that name exists (not even a
  // link); nullptr when one does. Failures of the new file name `shown_name`.
  virtual std::unique_ptr<File> CreateNew(const std::string& name,
                                          const std::string& shown_name) = 0;
  // Throws Failure ("cannot write") unless the effective user and group may write the existing
  // file `name`; a missing file passes.
  virtual void CheckWritable(const std::string& name) = 0;
  // The target a symbolic link holds.
  virtual std::string ReadLink(const std::string& name) = 0;
  // Takes the exclusive lock of the folder itself without waiting. No file is made for it, and
  // the system releases it when the process ends, however it ends.
  virtual FolderLock LockFolder() = 0;
  virtual void UnlockFolder() = 0;
  // The process that holds the folder's own lock (LockFolder) as the system's lock table shows
  // it, without taking the lock; nullopt when none does, or the table does not tell.
  virtual std::optional<LockHolder> FolderLockHolder() = 0;
  // The entry's information, following a symbolic link; nullopt when there is none.
  virtual std::optional<FileInfo> Stat(const std::string& name) = 0;
  // The entry's information, not following a symbolic link; nullopt when there is none.
  virtual std::optional<FileInfo> LinkStat(const std::string& name) = 0;
  // Renames `from` to `to`, replacing `to` when it exists.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Exchanges the entries `a` and `b` in one step, both of which exist; false, with nothing
  // done, where the file system cannot (then the caller takes another way).
  virtual bool Exchange(const std::string& a, const std::string& b) = 0;
  // Removes the entry `name`.
  virtual void Remove(const std::string& name) = 0;
  enum class LinkResult { kLinked, kRefused, kNameTaken };
  // Makes `new_name` a hard link to `existing`: kRefused when the file system has no hard
  // links, kNameTaken when an entry `new_name` exists.
  virtual LinkResult Link(const std::string& existing, const std::string& new_name) = 0;
  // Flushes the folder itself, so that renames and removals are on the disk.
  virtual void SyncFolder() = 0;
  // The names of the folder's entries, "." and ".." left out.
  virtual std::vector<std::string> ListFolder() = 0;
  // The file system of another folder, for the tool's own files kept outside the game folder.
  virtual std::unique_ptr<FileSystem> OpenFolder(const std::string& path) = 0;
  // Which other processes have the entry `name` open: whether one may write to it, and the
  // names of those the system shows (nothing for a missing entry). Asks the kernel whether the
  // file is open at all before it looks for names. Descriptors of this run that may write to
  // the file must be closed first, or they count as another's. Never fails: what cannot be
  // looked at is not named.
  virtual FileHolders FindHolders(const std::string& name) = 0;
  // Watches the file `name` for a process that opens it for writing, from now until the watch
  // goes: such a process waits in its open until then, so keep a watch for a few calls only.
  // nullptr where no watch can be kept: a process holds the file open for writing already, or
  // the system cannot tell (another owner, a file system without leases).
  virtual std::unique_ptr<WriterWatch> WatchForWriters(const std::string& name) = 0;
  // The name under which the entry `name` is actually stored (see CaseFoldingFileSystem); for a
  // file system that finds names without regard to case, the one the folder lists.
  virtual std::string StoredName(const std::string& name) { return name; }
  // Has the entry `name` removed if a signal ends the process, or (an empty name) no longer.
  // Best effort, for the folder's lock file; nothing where the file system cannot.
  virtual void RemoveIfKilled(const std::string& /*name*/) {}
};

// True only for a regular file (following a symbolic link); false on any failure.
bool FileExists(FileSystem& fs, const std::string& name);

// "cannot read <name>: not a regular file": a pipe, a device or a folder stands where a file of
// the game's is expected.
Failure NotARegularFile(const std::string& name);
// Throws NotARegularFile when the name stands for anything but a regular file (following a
// symbolic link); a missing name, or a link that points nowhere, passes.
void RefuseIfNotARegularFile(FileSystem& fs, const std::string& name);

// The file system of the real folder `path` (the current folder for ".").
std::unique_ptr<FileSystem> MakeRealFileSystem(const std::string& path = ".");

}  // namespace kvmaint
