#include "windows_files.h"

#include <windows.h>

#include <cerrno>

namespace kvmaint {

namespace {

// Code page 437 is the game's: a name that is not UTF-8 came from its data.
constexpr UINT kGameCodePage = 437;

std::wstring Widened(UINT code_page, DWORD flags, const std::string& text) {
  const int length = ::MultiByteToWideChar(code_page, flags, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) {
    return {};
  }
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(code_page, flags, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

struct Reason {
  DWORD error;
  int error_number;
  const char* text;  // nullptr: the system's own words
};

// The reasons an operator meets on files, in the words the tool gives them on Linux too.
constexpr Reason kReasons[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT, "No such file or directory"},
    {ERROR_PATH_NOT_FOUND, ENOENT, "No such file or directory"},
    {ERROR_BAD_NETPATH, ENOENT, "No such file or directory"},
    {ERROR_BAD_NET_NAME, ENOENT, "No such file or directory"},
    {ERROR_INVALID_DRIVE, ENOENT, "No such file or directory"},
    {ERROR_ACCESS_DENIED, EACCES, "Permission denied"},
    {ERROR_PRIVILEGE_NOT_HELD, EPERM, "Operation not permitted"},
    {ERROR_WRITE_PROTECT, EROFS, "Read-only file system"},
    {ERROR_FILE_EXISTS, EEXIST, "File exists"},
    {ERROR_ALREADY_EXISTS, EEXIST, "File exists"},
    {ERROR_DISK_FULL, ENOSPC, "No space left on device"},
    {ERROR_HANDLE_DISK_FULL, ENOSPC, "No space left on device"},
    // Windows keeps a file from another process by its share modes and byte-range locks.
    {ERROR_SHARING_VIOLATION, EBUSY, "In use by another process"},
    {ERROR_LOCK_VIOLATION, EBUSY, "Part of the file is locked by another process"},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY, "Directory not empty"},
    {ERROR_DIRECTORY, ENOTDIR, "Not a directory"},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM, "Cannot allocate memory"},
    {ERROR_OUTOFMEMORY, ENOMEM, "Cannot allocate memory"},
    {ERROR_INVALID_HANDLE, EBADF, "Bad file descriptor"},
    // A pipe whose reader has gone, as a write to it tells it.
    {ERROR_BROKEN_PIPE, EPIPE, "Broken pipe"},
    {ERROR_NO_DATA, EPIPE, "Broken pipe"},
    {ERROR_PIPE_NOT_CONNECTED, EPIPE, "Broken pipe"},
    {ERROR_NOT_SAME_DEVICE, EXDEV, "Invalid cross-device link"},
    {ERROR_TOO_MANY_LINKS, EMLINK, "Too many links"},
    {ERROR_INVALID_FUNCTION, EOPNOTSUPP, "Operation not supported"},
    {ERROR_NOT_SUPPORTED, EOPNOTSUPP, "Operation not supported"},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG, "File name too long"},
    {ERROR_FILE_TOO_LARGE, EFBIG, "File too large"},
    {ERROR_CRC, EIO, "Input/output error"},
    {ERROR_READ_FAULT, EIO, "Input/output error"},
    {ERROR_WRITE_FAULT, EIO, "Input/output error"},
    {ERROR_GEN_FAILURE, EIO, "Input/output error"},
    {ERROR_IO_DEVICE, EIO, "Input/output error"},
    {ERROR_INVALID_NAME, EINVAL, nullptr},
    {ERROR_NETNAME_DELETED, EIO, nullptr},
    {ERROR_UNEXP_NET_ERR, EIO, nullptr},
};

const Reason* ReasonFor(DWORD error) {
  for (const Reason& reason : kReasons) {
    if (reason.error == error) {
      return &reason;
    }
  }
  return nullptr;
}

// The system's message, without the full stop and line end it ends with.
std::string SystemWords(DWORD error) {
  wchar_t* message = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring words;
  if (length > 0 && message != nullptr) {
    words.assign(message, length);
  }
  ::LocalFree(message);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  if (words.empty()) {
    return "Windows error " + std::to_string(error);
  }
  return NarrowName(words);
}

}  // namespace

std::wstring WideName(const std::string& name) {
  std::wstring wide = Widened(CP_UTF8, MB_ERR_INVALID_CHARS, name);
  if (wide.empty() && !name.empty()) {
    wide = Widened(kGameCodePage, 0, name);
  }
  return wide;
}

std::string NarrowName(const std::wstring& name) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                           nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return {};
  }
  std::string narrow(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), narrow.data(),
                        length, nullptr, nullptr);
  return narrow;
}

int ErrnoOf(unsigned long error) {
  const Reason* reason = ReasonFor(error);
  return reason != nullptr ? reason->error_number : EIO;
}

Failure WindowsFailure(const std::string& operation, const std::string& name, unsigned long error) {
  const Reason* reason = ReasonFor(error);
  const std::string words =
      reason != nullptr && reason->text != nullptr ? reason->text : SystemWords(error);
  return Failure("cannot " + operation + " " + name + ": " + words, ErrnoOf(error));
}

int64_t UnixSeconds(uint64_t windows_time) {
  constexpr uint64_t kFrom1601To1970 = 116444736000000000ULL;  // in 100 ns steps
  constexpr int64_t kStepsPerSecond = 10000000;
  if (windows_time < kFrom1601To1970) {
    return -static_cast<int64_t>((kFrom1601To1970 - windows_time) / kStepsPerSecond);
  }
  return static_cast<int64_t>((windows_time - kFrom1601To1970) / kStepsPerSecond);
}

}  // namespace kvmaint
