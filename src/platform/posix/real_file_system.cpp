#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/failure.h"
#include "platform/fatal_cleanup.h"
#include "platform/file_holders.h"
#include "platform/file_system.h"
#include "platform/lock_holder.h"

namespace kvmaint {

// The mode's type field is POSIX's own on every system the tool runs on.
static_assert(S_IFMT == FileInfo::kTypeBits && S_IFREG == FileInfo::kTypeRegular &&
              S_IFDIR == FileInfo::kTypeFolder && S_IFLNK == FileInfo::kTypeSymbolicLink);

namespace {

FileInfo ToFileInfo(const struct stat& st) {
  FileInfo info;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.mode = st.st_mode;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.size = st.st_size;
  info.modified = st.st_mtim.tv_sec;
  return info;
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string name, bool writable)
      : fd_(fd), name_(std::move(name)), writable_(writable) {}
  ~PosixFile() override {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  int64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      throw Failure::System("read the size of", name_, errno);
    }
    return st.st_size;
  }

  FileInfo Info() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      throw Failure::System("read the information of", name_, errno);
    }
    return ToFileInfo(st);
  }

  size_t ReadAt(int64_t offset, void* buffer, size_t length) override {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < length) {
      ssize_t n = ::pread(fd_, out + done, length - done,
                          static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        throw Failure::System("read", name_, errno);
      }
      if (n == 0) {
        break;  // end of file
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }

  void WriteAt(int64_t offset, const void* buffer, size_t length) override {
    const auto* in = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < length) {
      ssize_t n = ::pwrite(fd_, in + done, length - done,
                           static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        throw Failure::System("write", name_, errno);
      }
      done += static_cast<size_t>(n);
    }
  }

  void Truncate(int64_t length) override {
    int result;
    do {
      result = ::ftruncate(fd_, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      throw Failure::System("truncate", name_, errno);
    }
  }

  void Sync() override {
    if (::fsync(fd_) != 0) {
      throw Failure::System("flush", name_, errno);
    }
  }

  void CopyOwnership(const FileInfo& like) override {
    // Only root may give a file away; for anyone else a refused change of owner is expected.
    // File systems without owners (FAT) do not implement the call at all.
    if (::fchown(fd_, like.owner, like.group) != 0 && errno != EPERM && !NotImplemented(errno)) {
      throw Failure::System("set the owner of", name_, errno);
    }
    if (::fchmod(fd_, like.mode & 07777) != 0) {
      const int error_number = errno;
      if (!NotImplemented(error_number) && !(error_number == EPERM && !OwnedByMe())) {
        throw Failure::System("set the permissions of", name_, error_number);
      }
    }
  }

  void Close() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
      throw Failure::System("close", name_, errno);
    }
  }

  bool IsWritable() const override { return writable_; }

 private:
  static bool NotImplemented(int error_number) {
    return error_number == ENOSYS || error_number == EOPNOTSUPP;
  }

  // A mount that gives every file one fixed owner (FAT) refuses the mode of a file that is
  // not the caller's.
  bool OwnedByMe() const {
    struct stat st;
    return ::fstat(fd_, &st) == 0 && st.st_uid == ::geteuid();
  }

  int fd_;
  std::string name_;
  bool writable_;
};

class RealFileSystem : public FileSystem {
 public:
  explicit RealFileSystem(const std::string& path) : path_(path) {
    dir_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
      throw Failure::System("open the folder", path, errno);
    }
  }
  ~RealFileSystem() override { ::close(dir_); }

  // Only a regular file is ever opened for its bytes: a pipe, a device or a folder in its place
  // holds no records, and opening one could wait for a writer or act on a device. The open
  // itself never waits (O_NONBLOCK), in case another entry took the name after the look.
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode) override {
    if (mode != OpenMode::kCreateTruncate) {
      if (std::optional<FileInfo> info = StatAt(name, 0); info && !info->IsRegular()) {
        throw NotARegularFile(name);
      }
    }
    if (mode == OpenMode::kDataFileForReading) {
      return OpenForReading(name);
    }
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
      case OpenMode::kDataFile:
        flags |= O_RDWR;
        break;
      case OpenMode::kDataFileForReading:
      case OpenMode::kReadOnly:
        flags |= O_RDONLY;
        break;
      case OpenMode::kCreateTruncate:
        flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    }
    int fd = OpenAt(name, flags);
    if (fd < 0 && errno == ENOENT && mode == OpenMode::kDataFile) {
      // The step that fails is the create, for its own reason (a folder that refuses writing).
      fd = CreateDataFile(name);
      if (fd < 0) {
        throw Failure::System("create", name, errno);
      }
    }
    if (fd >= 0) {
      return Opened(fd, name, (flags & O_RDWR) != 0);
    }
    throw Failure::System("open", name, errno);
  }

  std::unique_ptr<File> CreateNew(const std::string& name, const std::string& shown_name) override {
    int fd = OpenAt(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      return std::make_unique<PosixFile>(fd, shown_name, true);
    }
    if (errno == EEXIST) {
      return nullptr;
    }
    throw Failure::System("create", shown_name, errno);
  }

  void CheckWritable(const std::string& name) override {
    if (::faccessat(dir_, name.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
      throw Failure::System("write", name, errno);
    }
  }

  std::string ReadLink(const std::string& name) override {
    std::vector<char> target(256);
    for (;;) {
      ssize_t n = ::readlinkat(dir_, name.c_str(), target.data(), target.size());
      if (n < 0) {
        throw Failure::System("read the link", name, errno);
      }
      if (static_cast<size_t>(n) < target.size()) {
        return std::string(target.data(), static_cast<size_t>(n));
      }
      target.resize(target.size() * 2);
    }
  }

  FileHolders FindHolders(const std::string& name) override { return FindFileHolders(dir_, name); }

  std::unique_ptr<WriterWatch> WatchForWriters(const std::string& name) override {
    return WatchFileWriters(dir_, name);
  }

  FolderLock LockFolder() override {
    FolderLock lock;
    int result;
    do {
      result = ::flock(dir_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
      return lock;
    }
    if (errno != EWOULDBLOCK) {
      lock.state = FolderLock::State::kUnsupported;
      lock.error_number = errno;
      return lock;
    }
    lock.state = FolderLock::State::kBusy;
    struct stat st;
    if (::fstat(dir_, &st) == 0) {
      lock.holder = FindLockHolder(st.st_dev, st.st_ino);
    }
    return lock;
  }

  void UnlockFolder() override { ::flock(dir_, LOCK_UN); }

  void RemoveIfKilled(const std::string& name) override {
    if (name.empty()) {
      ForgetIfKilled();
    } else {
      kvmaint::RemoveIfKilled(dir_, name.c_str());
    }
  }

  std::optional<LockHolder> FolderLockHolder() override {
    struct stat st;
    if (::fstat(dir_, &st) != 0) {
      return std::nullopt;
    }
    return FindLockHolder(st.st_dev, st.st_ino);
  }

  std::optional<FileInfo> Stat(const std::string& name) override { return StatAt(name, 0); }

  std::optional<FileInfo> LinkStat(const std::string& name) override {
    return StatAt(name, AT_SYMLINK_NOFOLLOW);
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (::renameat(dir_, from.c_str(), dir_, to.c_str()) != 0) {
      throw Failure::System("rename " + from + " to", to, errno);
    }
  }

  bool Exchange(const std::string& a, const std::string& b) override {
    if (::renameat2(dir_, a.c_str(), dir_, b.c_str(), RENAME_EXCHANGE) == 0) {
      return true;
    }
    // Kernels and file systems without the exchange (FAT, some network folders) say so.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
      return false;
    }
    throw Failure::System("exchange " + a + " and", b, errno);
  }

  void Remove(const std::string& name) override {
    if (::unlinkat(dir_, name.c_str(), 0) != 0) {
      throw Failure::System("remove", name, errno);
    }
  }

  LinkResult Link(const std::string& existing, const std::string& new_name) override {
    if (::linkat(dir_, existing.c_str(), dir_, new_name.c_str(), 0) == 0) {
      return LinkResult::kLinked;
    }
    int error_number = errno;
    if (error_number == EEXIST) {
      return LinkResult::kNameTaken;
    }
    // File systems without hard links (FAT, some network shares) answer with one of these.
    if (error_number == EPERM || error_number == EOPNOTSUPP || error_number == EXDEV ||
        error_number == EMLINK || error_number == ENOSYS) {
      return LinkResult::kRefused;
    }
    throw Failure::System("link " + existing + " to", new_name, error_number);
  }

  void SyncFolder() override {
    if (::fsync(dir_) != 0 && errno != EINVAL) {
      throw Failure::System("flush the folder", path_, errno);
    }
  }

  std::unique_ptr<FileSystem> OpenFolder(const std::string& path) override {
    return std::make_unique<RealFileSystem>(path);
  }

  std::vector<std::string> ListFolder() override {
    int fd = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      throw Failure::System("read the folder", path_, errno);
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      int error_number = errno;
      ::close(fd);
      throw Failure::System("read the folder", path_, error_number);
    }
    std::vector<std::string> names;
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") {
        names.push_back(std::move(name));
      }
    }
    int error_number = errno;
    ::closedir(dir);
    if (error_number != 0) {
      throw Failure::System("read the folder", path_, error_number);
    }
    return names;
  }

 private:
  // The open file, once it is known to be a regular one, with O_NONBLOCK taken off again.
  static std::unique_ptr<File> Opened(int fd, const std::string& name, bool writable) {
    auto file = std::make_unique<PosixFile>(fd, name, writable);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      throw Failure::System("read the information of", name, errno);
    }
    if (!S_ISREG(st.st_mode)) {
      throw NotARegularFile(name);
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
      throw Failure::System("open", name, errno);
    }
    return file;
  }

  // A data file for reading only: this run never holds it open for writing, so that whoever
  // asks who may write to it is not misled by a reader. A missing one is still made, as the
  // game expects to find it; a folder that refuses that is a failure of the create.
  std::unique_ptr<File> OpenForReading(const std::string& name) {
    int fd = OpenAt(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
      int made = CreateDataFile(name);
      if (made < 0) {
        throw Failure::System("create", name, errno);
      }
      ::close(made);
      fd = OpenAt(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) {
      throw Failure::System("open", name, errno);
    }
    return Opened(fd, name, false);
  }

  int OpenAt(const std::string& name, int flags) {
    int fd;
    do {
      fd = ::openat(dir_, name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
  }

  // A missing data file is created empty, but never through a symbolic link that points
  // nowhere: that would make a file wherever the link points, outside the folder.
  int CreateDataFile(const std::string& name) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      int fd = OpenAt(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0 || errno != EEXIST) {
        return fd;
      }
      std::optional<FileInfo> entry = StatAt(name, AT_SYMLINK_NOFOLLOW);
      if (entry && entry->IsSymbolicLink() && !StatAt(name, 0)) {
        throw Failure("cannot create " + name + ": it is a link to " + ReadLink(name) +
                      ", which does not exist");
      }
      // Made by someone else meanwhile: open that one.
      fd = OpenAt(name, O_RDWR | O_CLOEXEC);
      if (fd >= 0 || errno != ENOENT) {
        return fd;
      }
    }
    errno = EEXIST;
    return -1;
  }

  std::optional<FileInfo> StatAt(const std::string& name, int flags) {
    struct stat st;
    if (::fstatat(dir_, name.c_str(), &st, flags) != 0) {
      return std::nullopt;
    }
    return ToFileInfo(st);
  }

  std::string path_;
  int dir_ = -1;
};

}  // namespace

std::unique_ptr<FileSystem> MakeRealFileSystem(const std::string& path) {
  return std::make_unique<RealFileSystem>(path);
}

}  // namespace kvmaint
