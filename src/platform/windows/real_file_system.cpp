#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/lock_holder.h"
#include "windows_files.h"

namespace kvmaint {

namespace {

// Every file is opened so that the game may go on reading, writing, renaming and removing it
// while this run has it open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The folder's lock: a file that only its holder may write, removed by the system when the
// holder's last handle closes, however the run ends. Others may read it to learn the holder.
constexpr wchar_t kFolderLockName[] = L"KVMAINT.~LK";
constexpr DWORD kLongestLockText = 1024;

// The class of SetFileInformationByHandle that removes a name at once (Windows 10 1709 and
// later), which the headers give only to programs built for those versions alone; its
// argument is the flags alone.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

// The largest piece one ReadFile or WriteFile call is given.
constexpr size_t kLargestPiece = 1 << 30;

FileInfo ToFileInfo(const BY_HANDLE_FILE_INFORMATION& data, bool link) {
  FileInfo info;
  info.device = data.dwVolumeSerialNumber;
  info.inode = (static_cast<uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
  // Windows has no modes: a folder or link may be entered by all, a file read by all, and
  // written by all unless it is marked read-only.
  if (link) {
    info.mode = FileInfo::kTypeSymbolicLink | 0777;
  } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    info.mode = FileInfo::kTypeFolder | 0777;
  } else {
    info.mode = FileInfo::kTypeRegular |
                ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666);
  }
  info.size =
      static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  info.modified = UnixSeconds((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                              data.ftLastWriteTime.dwLowDateTime);
  return info;
}

// A link is a reparse point of one of these kinds; others (a file the cloud keeps, a
// deduplicated one) stand for the file itself.
bool IsLinkTag(DWORD tag) {
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

class WindowsFile : public File {
 public:
  WindowsFile(HANDLE handle, std::string name, bool writable)
      : handle_(handle), name_(std::move(name)), writable_(writable) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
  }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  int64_t Size() override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) {
      throw WindowsFailure("read the size of", name_, ::GetLastError());
    }
    return size.QuadPart;
  }

  FileInfo Info() override {
    BY_HANDLE_FILE_INFORMATION data;
    if (!::GetFileInformationByHandle(handle_, &data)) {
      throw WindowsFailure("read the information of", name_, ::GetLastError());
    }
    return ToFileInfo(data, false);
  }

  // Each call names its own offset, so that nothing depends on where the last one ended.
  size_t ReadAt(int64_t offset, void* buffer, size_t length) override {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < length) {
      OVERLAPPED at = At(offset + static_cast<int64_t>(done));
      DWORD read = 0;
      const DWORD piece = static_cast<DWORD>(std::min(length - done, kLargestPiece));
      if (!::ReadFile(handle_, out + done, piece, &read, &at)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) {
          break;
        }
        throw WindowsFailure("read", name_, error);
      }
      if (read == 0) {
        break;  // end of file
      }
      done += read;
    }
    return done;
  }

  void WriteAt(int64_t offset, const void* buffer, size_t length) override {
    const auto* in = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < length) {
      OVERLAPPED at = At(offset + static_cast<int64_t>(done));
      DWORD written = 0;
      const DWORD piece = static_cast<DWORD>(std::min(length - done, kLargestPiece));
      if (!::WriteFile(handle_, in + done, piece, &written, &at)) {
        throw WindowsFailure("write", name_, ::GetLastError());
      }
      if (written == 0) {
        throw WindowsFailure("write", name_, ERROR_WRITE_FAULT);
      }
      done += written;
    }
  }

  void Truncate(int64_t length) override {
    LARGE_INTEGER at;
    at.QuadPart = length;
    if (!::SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_)) {
      throw WindowsFailure("truncate", name_, ::GetLastError());
    }
  }

  // A file opened for reading has nothing of this run's to flush, and Windows refuses to flush
  // through such a handle.
  void Sync() override {
    if (writable_ && !::FlushFileBuffers(handle_)) {
      throw WindowsFailure("flush", name_, ::GetLastError());
    }
  }

  // A new file takes the folder's permissions, as on a FAT mount: there are no modes or owners
  // to copy.
  void CopyOwnership(const FileInfo& /*like*/) override {}

  void Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle)) {
      throw WindowsFailure("close", name_, ::GetLastError());
    }
  }

  bool IsWritable() const override { return writable_; }

 private:
  HANDLE handle_;
  std::string name_;
  bool writable_;
};

// A handle closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

// The folder's full path in the form that takes names of any length.
std::wstring FullFolderPath(const std::string& path) {
  const std::wstring wide = WideName(path);
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) {
    throw WindowsFailure("open the folder", path, ::GetLastError());
  }
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) {
    throw WindowsFailure("open the folder", path, ::GetLastError());
  }
  full.resize(written);
  // Without its last separator, a drive's root included ("C:"): names are joined with one.
  while (!full.empty() && (full.back() == L'\\' || full.back() == L'/')) {
    full.pop_back();
  }
  if (full.rfind(L"\\\\?\\", 0) == 0) {
    return full;
  }
  if (full.rfind(L"\\\\", 0) == 0) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

class RealFileSystem : public FileSystem {
 public:
  explicit RealFileSystem(const std::string& path) : path_(path), folder_(FullFolderPath(path)) {
    const DWORD attributes = ::GetFileAttributesW((folder_ + L"\\").c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      throw WindowsFailure("open the folder", path, ::GetLastError());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      throw WindowsFailure("open the folder", path, ERROR_DIRECTORY);
    }
  }
  ~RealFileSystem() override { UnlockFolder(); }

  // Only a regular file is ever opened for its bytes: a folder in its place holds no records.
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode) override {
    if (mode != OpenMode::kCreateTruncate) {
      if (std::optional<FileInfo> info = Query(name, true); info && !info->IsRegular()) {
        throw NotARegularFile(name);
      }
    }
    switch (mode) {
      case OpenMode::kDataFile: {
        HANDLE handle = OpenHandle(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, 0);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
          // The step that fails is the create, for its own reason (a folder that refuses it).
          handle = CreateDataFile(name);
        }
        return Opened(handle, name, true, "open");
      }
      case OpenMode::kDataFileForReading: {
        // Never open for writing here: whoever asks who may write to the file is not misled
        // by a reader. A missing one is still made, as the game expects to find it.
        HANDLE handle = OpenHandle(name, GENERIC_READ, OPEN_EXISTING, 0);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
          ::CloseHandle(CreateDataFile(name));
          handle = OpenHandle(name, GENERIC_READ, OPEN_EXISTING, 0);
        }
        return Opened(handle, name, false, "open");
      }
      case OpenMode::kReadOnly:
        return Opened(OpenHandle(name, GENERIC_READ, OPEN_EXISTING, 0), name, false, "open");
      case OpenMode::kCreateTruncate:
        return Opened(OpenHandle(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS,
                                 FILE_FLAG_OPEN_REPARSE_POINT),
                      name, true, "open");
    }
    throw WindowsFailure("open", name, ERROR_INVALID_PARAMETER);
  }

  std::unique_ptr<File> CreateNew(const std::string& name, const std::string& shown_name) override {
    HANDLE handle =
        OpenHandle(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle != INVALID_HANDLE_VALUE) {
      return std::make_unique<WindowsFile>(handle, shown_name, true);
    }
    const DWORD error = ::GetLastError();
    // A file that is being removed still holds its name, and refuses every open meanwhile.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
        (error == ERROR_ACCESS_DENIED && Exists(name))) {
      return nullptr;
    }
    throw WindowsFailure("create", shown_name, error);
  }

  // Writable unless marked read-only, or the file's permissions keep this user from writing.
  void CheckWritable(const std::string& name) override {
    const std::wstring path = PathOf(name);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return;  // missing (anything else shows in the open that follows)
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 ||
        !MayWrite(path, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
      throw WindowsFailure("write", name, ERROR_ACCESS_DENIED);
    }
  }

  std::string ReadLink(const std::string& name) override {
    Handle link(OpenHandle(name, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
    if (!link.valid()) {
      throw WindowsFailure("read the link", name, ::GetLastError());
    }
    std::vector<char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD length = 0;
    if (!::DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                           static_cast<DWORD>(data.size()), &length, nullptr)) {
      throw WindowsFailure("read the link", name, ::GetLastError());
    }
    return LinkTarget(data, length, name);
  }

  FolderLock LockFolder() override {
    FolderLock lock;
    if (lock_.valid()) {
      return lock;
    }
    const std::wstring path = folder_ + L"\\" + kFolderLockName;
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                              nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file.valid()) {
      const DWORD error = ::GetLastError();
      // Held; or let go a moment ago and removed once its last reader closes it.
      if (error == ERROR_SHARING_VIOLATION ||
          (error == ERROR_ACCESS_DENIED &&
           ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)) {
        lock.state = FolderLock::State::kBusy;
        lock.holder = FolderLockHolder();
        return lock;
      }
      lock.state = FolderLock::State::kUnsupported;
      lock.error_number = ErrnoOf(error);
      return lock;
    }
    // A lock file left by a machine that stopped is this run's now: its text is replaced.
    const std::string text = LockFileText(ThisProcess(), "\r\n");
    DWORD written = 0;
    OVERLAPPED at = At(0);
    if (!::SetEndOfFile(file.get()) ||
        !::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, &at) ||
        written != text.size()) {
      lock.state = FolderLock::State::kUnsupported;
      lock.error_number = ErrnoOf(::GetLastError());
      return lock;  // closing it removes it
    }
    lock_.Reset(file.release());
    return lock;
  }

  void UnlockFolder() override { lock_.Reset(); }

  // The holder as its lock file names it, read with every sharing so that the holder is never
  // disturbed, and only while that process runs: a file that a stopped machine left names
  // nobody.
  std::optional<LockHolder> FolderLockHolder() override {
    const std::wstring path = folder_ + L"\\" + kFolderLockName;
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      return std::nullopt;
    }
    std::string text(kLongestLockText, '\0');
    DWORD read = 0;
    OVERLAPPED at = At(0);
    if (!::ReadFile(file.get(), text.data(), kLongestLockText, &read, &at)) {
      return std::nullopt;
    }
    text.resize(read);
    file.Reset();
    const std::optional<ProcessIdentity> owner = ReadLockFileText(text);
    if (!owner || owner->pid == static_cast<int64_t>(::GetCurrentProcessId())) {
      return std::nullopt;
    }
    return RunningProcess(owner->pid, owner->started);
  }

  void RemoveIfKilled(const std::string& name) override {
    RemoveFileIfKilled(name.empty() ? std::wstring() : PathOf(name));
  }

  std::optional<FileInfo> Stat(const std::string& name) override { return Query(name, true); }

  std::optional<FileInfo> LinkStat(const std::string& name) override { return Query(name, false); }

  // Written through: the rename is on the disk when the call returns, as Windows cannot flush
  // a folder.
  void Rename(const std::string& from, const std::string& to) override {
    if (!::MoveFileExW(PathOf(from).c_str(), PathOf(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      DWORD error = ::GetLastError();
      // Windows refuses to replace a file that another process holds open, and to rename one
      // held without sharing its deletion (as most programs open files), and calls it a
      // denied access: the operator is told what stands in the way.
      if (error == ERROR_ACCESS_DENIED && (HeldOpen(to) || HeldOpen(from))) {
        error = ERROR_SHARING_VIOLATION;
      }
      throw WindowsFailure("rename " + from + " to", to, error);
    }
  }

  // Windows has no exchange of two names in one step.
  bool Exchange(const std::string& /*a*/, const std::string& /*b*/) override { return false; }

  // The name goes at once where the volume can (NTFS since Windows 10): a file removed in the
  // classic way keeps its name, refusing every open, until the last process that has it open
  // closes it, and the next run would take it for a leftover.
  void Remove(const std::string& name) override {
    Handle file(OpenHandle(name, DELETE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
    if (!file.valid()) {
      throw WindowsFailure("remove", name, ::GetLastError());
    }
    DWORD at_once = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
    if (::SetFileInformationByHandle(file.get(), kFileDispositionInfoEx, &at_once,
                                     sizeof at_once)) {
      return;
    }
    FILE_DISPOSITION_INFO on_close{TRUE};
    if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo, &on_close,
                                      sizeof on_close)) {
      throw WindowsFailure("remove", name, ::GetLastError());
    }
  }

  LinkResult Link(const std::string& existing, const std::string& new_name) override {
    if (::CreateHardLinkW(PathOf(new_name).c_str(), PathOf(existing).c_str(), nullptr)) {
      return LinkResult::kLinked;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      return LinkResult::kNameTaken;
    }
    // Volumes without hard links (FAT, exFAT, many network shares) answer with one of these.
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
        error == ERROR_NOT_SAME_DEVICE || error == ERROR_TOO_MANY_LINKS ||
        error == ERROR_INVALID_PARAMETER) {
      return LinkResult::kRefused;
    }
    throw WindowsFailure("link " + existing + " to", new_name, error);
  }

  // Windows gives no way to flush a folder: the renames were written through instead.
  void SyncFolder() override {}

  std::vector<std::string> ListFolder() override {
    const std::wstring pattern = folder_ + L"\\*";
    WIN32_FIND_DATAW entry;
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
    std::vector<std::string> names;
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) {
        return names;
      }
      throw WindowsFailure("read the folder", path_, error);
    }
    DWORD error = ERROR_NO_MORE_FILES;
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") {
        names.push_back(NarrowName(name));
      }
      if (!::FindNextFileW(search, &entry)) {
        error = ::GetLastError();
        break;
      }
    } while (true);
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
      throw WindowsFailure("read the folder", path_, error);
    }
    return names;
  }

  // Windows finds a name in any case: the folder's own spelling of the entry, as it lists it;
  // the name itself where there is no entry (or it holds a wildcard, which finds no one entry).
  std::string StoredName(const std::string& name) override {
    if (name.find_first_of("*?") != std::string::npos) {
      return name;
    }
    WIN32_FIND_DATAW entry;
    HANDLE search = ::FindFirstFileExW(PathOf(name).c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      return name;
    }
    ::FindClose(search);
    return NarrowName(entry.cFileName);
  }

  std::unique_ptr<FileSystem> OpenFolder(const std::string& path) override {
    return std::make_unique<RealFileSystem>(path);
  }

  FileHolders FindHolders(const std::string& name) override {
    return FindFileHolders(PathOf(name));
  }

  // A handle that kept writers out would make the game's open for writing fail at once
  // rather than wait, as it waits on Linux: no watch is kept.
  std::unique_ptr<WriterWatch> WatchForWriters(const std::string& /*name*/) override {
    return nullptr;
  }

 private:
  std::wstring PathOf(const std::string& name) const { return folder_ + L"\\" + WideName(name); }

  HANDLE OpenHandle(const std::string& name, DWORD access, DWORD disposition, DWORD flags) {
    return ::CreateFileW(PathOf(name).c_str(), access, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  }

  // Whether another process has the file open: an open that shares nothing is refused then.
  // Asked only after a refused rename, as it keeps the game out of the file for its moment.
  bool HeldOpen(const std::string& name) {
    HANDLE handle = ::CreateFileW(PathOf(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return ::GetLastError() == ERROR_SHARING_VIOLATION;
    }
    ::CloseHandle(handle);
    return false;
  }

  bool Exists(const std::string& name) const {
    return ::GetFileAttributesW(PathOf(name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // The open file, once it is known to be a regular one on a disk.
  static std::unique_ptr<File> Opened(HANDLE handle, const std::string& name, bool writable,
                                      const char* operation) {
    if (handle == INVALID_HANDLE_VALUE) {
      throw WindowsFailure(operation, name, ::GetLastError());
    }
    auto file = std::make_unique<WindowsFile>(handle, name, writable);
    BY_HANDLE_FILE_INFORMATION data;
    if (!::GetFileInformationByHandle(handle, &data)) {
      throw WindowsFailure("read the information of", name, ::GetLastError());
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      throw NotARegularFile(name);
    }
    return file;
  }

  // A missing data file is created empty, but never through a link that points nowhere: that
  // would make a file wherever the link points, outside the folder.
  HANDLE CreateDataFile(const std::string& name) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      HANDLE handle =
          OpenHandle(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
      if (handle != INVALID_HANDLE_VALUE) {
        return handle;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        throw WindowsFailure("create", name, error);
      }
      std::optional<FileInfo> entry = Query(name, false);
      if (entry && entry->IsSymbolicLink() && !Query(name, true)) {
        throw Failure("cannot create " + name + ": it is a link to " + ReadLink(name) +
                      ", which does not exist");
      }
      // Made by someone else meanwhile: open that one.
      handle = OpenHandle(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, 0);
      if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        return handle;
      }
    }
    throw WindowsFailure("create", name, ERROR_FILE_EXISTS);
  }

  // The entry's information through a handle that asks only for its attributes: such a handle
  // is not subject to any share mode, so the game is never kept from its file by it.
  std::optional<FileInfo> Query(const std::string& name, bool follow) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    Handle entry(OpenHandle(name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, flags));
    if (!entry.valid()) {
      return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION data;
    if (!::GetFileInformationByHandle(entry.get(), &data)) {
      return std::nullopt;
    }
    bool link = false;
    if (!follow && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      FILE_ATTRIBUTE_TAG_INFO tag{};
      link = ::GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
             IsLinkTag(tag.ReparseTag);
    }
    return ToFileInfo(data, link);
  }

  // Whether this user's access token lets it write the entry, by its permissions; true where
  // they cannot be read (the open tells then).
  static bool MayWrite(const std::wstring& path, bool folder) {
    const SECURITY_INFORMATION wanted =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD length = 0;
    ::GetFileSecurityW(path.c_str(), wanted, nullptr, 0, &length);
    if (length == 0) {
      return true;
    }
    std::vector<char> security(length);
    if (!::GetFileSecurityW(path.c_str(), wanted, security.data(), length, &length)) {
      return true;
    }
    HANDLE process_token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(),
                            TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_IMPERSONATE, &process_token)) {
      return true;
    }
    HANDLE token = nullptr;
    const BOOL duplicated = ::DuplicateToken(process_token, SecurityImpersonation, &token);
    ::CloseHandle(process_token);
    if (!duplicated) {
      return true;
    }
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    DWORD access = folder ? FILE_ADD_FILE : FILE_GENERIC_WRITE;
    ::MapGenericMask(&access, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privileges_length = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    const BOOL checked = ::AccessCheck(security.data(), token, access, &mapping, &privileges,
                                       &privileges_length, &granted, &allowed);
    ::CloseHandle(token);
    return !checked || allowed;
  }

  // The target of a symbolic link or junction, as the operator would type it. The reparse
  // data: its tag (4 bytes), length and a reserved field (2 each), the offsets and lengths of
  // the substitute and the print name (2 bytes each), a symbolic link's flags (4), the names.
  static std::string LinkTarget(const std::vector<char>& data, DWORD length,
                                const std::string& name) {
    auto number = [&](size_t at, size_t size) {
      uint32_t value = 0;
      for (size_t i = 0; i < size && at + i < length; ++i) {
        value |= static_cast<uint32_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
      }
      return value;
    };
    const uint32_t tag = number(0, 4);
    size_t names = 0;
    if (tag == IO_REPARSE_TAG_SYMLINK) {
      names = 20;
    } else if (tag == IO_REPARSE_TAG_MOUNT_POINT) {
      names = 16;
    } else {
      throw WindowsFailure("read the link", name, ERROR_NOT_A_REPARSE_POINT);
    }
    auto part = [&](size_t offset, size_t size) {
      if (names + offset + size > length || size % sizeof(wchar_t) != 0) {
        throw WindowsFailure("read the link", name, ERROR_INVALID_DATA);
      }
      std::wstring text(size / sizeof(wchar_t), L'\0');
      std::memcpy(text.data(), data.data() + names + offset, size);
      return text;
    };
    std::wstring target = part(number(12, 2), number(14, 2));
    if (target.empty()) {
      target = part(number(8, 2), number(10, 2));
      if (target.rfind(L"\\??\\", 0) == 0) {
        target.erase(0, 4);
      }
    }
    return NarrowName(target);
  }

  std::string path_;     // as the caller named the folder, for its messages
  std::wstring folder_;  // its full path
  Handle lock_;          // the folder's lock file while this run holds it
};

}  // namespace

std::unique_ptr<FileSystem> MakeRealFileSystem(const std::string& path) {
  return std::make_unique<RealFileSystem>(path);
}

}  // namespace kvmaint
