// A second process for the Windows file tests: it holds a file open (or a folder's lock) as
// the game or another run would, says "ready", and keeps it until its standard input ends.
//
//   file_holder write <file>      open for reading and writing, sharing everything
//   file_holder read <file>       open for reading only, sharing everything
//   file_holder no-delete <file>  open for reading and writing, without sharing deletion
//   file_holder map <file>        a writable view of the file, its handles closed: the view
//                                 writes to the file with no handle of the file left open
//   file_holder lock <folder>     the folder's lock, as a run of the tool takes it
// Words between the mode and the path are left alone: they are there to be shown as its
// command line.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "windows/windows_text.h"

namespace {

HANDLE OpenAs(const std::wstring& mode, const wchar_t* path) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (mode == L"read") {
    access = GENERIC_READ;
  } else if (mode == L"no-delete") {
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
  return ::CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: file_holder write|read|no-delete|map|lock [<word>...] <path>\n", stderr);
    return 2;
  }
  const std::wstring mode = argv[1];
  const wchar_t* path = argv[argc - 1];
  HANDLE file = INVALID_HANDLE_VALUE;
  std::unique_ptr<kvmaint::FileSystem> folder;
  if (mode == L"lock") {
    folder = kvmaint::MakeRealFileSystem(kvmaint::Utf8Text(path));
    if (folder->LockFolder().state != kvmaint::FolderLock::State::kHeld) {
      std::fputs("not locked\n", stdout);
      return 1;
    }
  } else {
    file = OpenAs(mode, path);
    if (file == INVALID_HANDLE_VALUE) {
      std::printf("not opened: error %lu\n", ::GetLastError());
      return 1;
    }
  }
  if (mode == L"map") {
    HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    void* view = mapping == nullptr ? nullptr : ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (view == nullptr) {
      std::printf("not mapped: error %lu\n", ::GetLastError());
      return 1;
    }
    ::CloseHandle(mapping);
    ::CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
  }
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
  }
  return 0;
}
