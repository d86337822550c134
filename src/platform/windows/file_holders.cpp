#include <windows.h>

#include <restartmanager.h>

#include <vector>

#include "platform/file_system.h"
#include "platform/lock_holder.h"
#include "windows_files.h"

namespace kvmaint {

namespace {

struct Listed {
  DWORD pid;
  std::wstring name;  // the name the Restart Manager gives the program
};

// What the Restart Manager lists for the file, this run included.
std::optional<std::vector<Listed>> ListedWhileHeld(const std::wstring& path) {
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::vector<Listed>> users;
  LPCWSTR files[] = {path.c_str()};
  if (::RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
    std::vector<RM_PROCESS_INFO> found;
    for (int attempt = 0; attempt < 5; ++attempt) {
      UINT needed = 0;
      UINT count = static_cast<UINT>(found.size());
      DWORD reasons = 0;
      const DWORD result =
          ::RmGetList(session, &needed, &count, found.empty() ? nullptr : found.data(), &reasons);
      if (result == ERROR_MORE_DATA) {
        found.resize(needed + 4);  // more may open it meanwhile
        continue;
      }
      if (result == ERROR_SUCCESS) {
        std::vector<Listed> others;
        bool self_listed = false;
        const DWORD self = ::GetCurrentProcessId();
        for (UINT i = 0; i < count && i < found.size(); ++i) {
          if (found[i].Process.dwProcessId == self) {
            self_listed = true;
          } else {
            others.push_back({found[i].Process.dwProcessId, found[i].strAppName});
          }
        }
        if (self_listed || !others.empty()) {
          users = std::move(others);
        }
      }
      break;
    }
  }
  ::RmEndSession(session);
  return users;
}

// The processes the Restart Manager knows to hold the file open, this one left out; nullopt
// where it cannot answer. It sees the processes of this machine only, and does not tell how
// they opened the file. This run holds the file open meanwhile, by a handle that keeps nobody
// out: a list without anyone, not even this run, is no answer (Wine's Restart Manager lists
// nobody at all).
std::optional<std::vector<Listed>> ListedUsers(const std::wstring& path) {
  HANDLE own = ::CreateFileW(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (own == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  std::optional<std::vector<Listed>> users = ListedWhileHeld(path);
  ::CloseHandle(own);
  return users;
}

// A file on another machine may be held by processes no list of this machine shows.
bool OnAnotherMachine(const std::wstring& path) {
  std::vector<wchar_t> found(path.size() + 2);
  if (!::GetVolumePathNameW(path.c_str(), found.data(), static_cast<DWORD>(found.size()))) {
    return true;
  }
  // The volume's root as the drive functions take it, without the long-path prefix.
  std::wstring volume = found.data();
  if (volume.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    volume = L"\\\\" + volume.substr(8);
  } else if (volume.rfind(L"\\\\?\\", 0) == 0) {
    volume.erase(0, 4);
  }
  const UINT type = ::GetDriveTypeW(volume.c_str());
  return type == DRIVE_REMOTE || type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR;
}

// Whether another handle may write to the file: an open that shares reading only is refused
// exactly while some handle has it open for writing (or keeps all others from reading it). The
// open is closed at once; in that moment an open of the game for writing would be refused, so
// it is tried only where some process is known to hold the file, or none can be known.
bool HeldForWriting(const std::wstring& path) {
  HANDLE probe = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
  }
  ::CloseHandle(probe);
  return false;
}

}  // namespace

FileHolders FindFileHolders(const std::wstring& path) {
  FileHolders holders;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return holders;  // no such file
  }
  const std::optional<std::vector<Listed>> users = ListedUsers(path);
  if (users && users->empty() && !OnAnotherMachine(path)) {
    return holders;  // nobody else has it open
  }
  holders.writer = HeldForWriting(path);
  if (users) {
    // The Restart Manager does not say which of them writes: where a writer holds the file,
    // each one counts as it might.
    for (const Listed& user : *users) {
      std::string command = ShownCommandLine(user.pid);
      if (command.empty()) {
        command = NarrowName(user.name);
      }
      holders.named.push_back({static_cast<int64_t>(user.pid), command, holders.writer});
    }
  }
  return holders;
}

}  // namespace kvmaint
