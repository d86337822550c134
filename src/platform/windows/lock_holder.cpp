#include "platform/lock_holder.h"

#include <windows.h>

#include <winternl.h>

#include <vector>

#include "windows_files.h"

namespace kvmaint {

namespace {

constexpr size_t kLongestCommand = 60;

// The class of NtQueryInformationProcess that gives a process's command line (Windows 8.1
// and later), as a UNICODE_STRING followed by its text.
constexpr int kProcessCommandLineInformation = 60;

using QueryInformationProcess = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

class ProcessHandle {
 public:
  explicit ProcessHandle(DWORD pid) {
    handle_ = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (handle_ == nullptr && ::GetLastError() == ERROR_ACCESS_DENIED) {
      handle_ = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
      synchronize_ = false;
    }
    error_ = handle_ == nullptr ? ::GetLastError() : ERROR_SUCCESS;
  }
  ~ProcessHandle() {
    if (handle_ != nullptr) {
      ::CloseHandle(handle_);
    }
  }
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  HANDLE get() const { return handle_; }
  DWORD error() const { return error_; }

  // A handle may outlive its process: it runs while it has not ended.
  bool Running() const {
    if (synchronize_) {
      return ::WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT;
    }
    DWORD code = 0;
    return ::GetExitCodeProcess(handle_, &code) && code == STILL_ACTIVE;
  }

 private:
  HANDLE handle_ = nullptr;
  bool synchronize_ = true;
  DWORD error_ = ERROR_SUCCESS;
};

std::optional<int64_t> StartOf(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    return std::nullopt;
  }
  return UnixSeconds((static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

// The command line as the process was started with it, or failing that the program's path.
std::wstring RawCommandLine(HANDLE process) {
  static const auto query = reinterpret_cast<QueryInformationProcess>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  if (query != nullptr) {
    std::vector<char> buffer(4096);
    for (int attempt = 0; attempt < 3; ++attempt) {
      ULONG needed = 0;
      const LONG status = query(process, kProcessCommandLineInformation, buffer.data(),
                                static_cast<ULONG>(buffer.size()), &needed);
      if (status >= 0) {
        const auto* line = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
        if (line->Buffer != nullptr && line->Length > 0) {
          return std::wstring(line->Buffer, line->Length / sizeof(wchar_t));
        }
        break;
      }
      if (needed <= buffer.size()) {
        break;
      }
      buffer.resize(needed);
    }
  }
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (::QueryFullProcessImageNameW(process, 0, path.data(), &length)) {
    path.resize(length);
    return path;
  }
  return {};
}

// The program without its folder, then the arguments as they were typed.
std::string ShownCommand(const std::wstring& line) {
  if (line.empty()) {
    return {};
  }
  size_t first_end;
  size_t rest;
  if (!line.empty() && line[0] == L'"') {
    first_end = line.find(L'"', 1);
    rest = first_end == std::wstring::npos ? line.size() : first_end + 1;
    first_end = first_end == std::wstring::npos ? line.size() : first_end;
  } else {
    first_end = line.find_first_of(L" \t");
    first_end = first_end == std::wstring::npos ? line.size() : first_end;
    rest = first_end;
  }
  const size_t begin = line[0] == L'"' ? 1 : 0;
  std::wstring program = line.substr(begin, first_end - begin);
  const size_t folder = program.find_last_of(L"\\/");
  if (folder != std::wstring::npos) {
    program.erase(0, folder + 1);
  }
  std::string command;
  for (char c : NarrowName(program + line.substr(rest))) {
    // The line goes to the operator's console: nothing in it may act on the console.
    const auto u = static_cast<unsigned char>(c);
    command += u < 0x20 || u == 0x7F ? '?' : c;
  }
  if (command.size() > kLongestCommand) {
    size_t cut = kLongestCommand - 3;
    while (cut > 0 && (static_cast<unsigned char>(command[cut]) & 0xC0) == 0x80) {
      --cut;  // not within a character
    }
    command.resize(cut);
    command += "...";
  }
  return command;
}

}  // namespace

ProcessIdentity ThisProcess() {
  ProcessIdentity me;
  wchar_t host[256] = {};
  DWORD length = sizeof host / sizeof host[0];
  if (::GetComputerNameExW(ComputerNameDnsHostname, host, &length)) {
    me.host = NarrowName(std::wstring(host, length));
  }
  me.pid = ::GetCurrentProcessId();
  me.started = StartOf(::GetCurrentProcess()).value_or(0);
  return me;
}

std::optional<LockHolder> RunningProcess(int64_t pid, int64_t started) {
  if (pid <= 0 || pid > 0xFFFFFFFF) {
    return std::nullopt;
  }
  ProcessHandle process(static_cast<DWORD>(pid));
  LockHolder holder;
  holder.pid = pid;
  if (process.get() == nullptr) {
    // A process of another user (or a protected one) is refused, and still runs.
    if (process.error() != ERROR_ACCESS_DENIED) {
      return std::nullopt;
    }
    return holder;
  }
  if (!process.Running()) {
    return std::nullopt;
  }
  // Its start tells it from a later process that was given the same id.
  const std::optional<int64_t> start = StartOf(process.get());
  if (start && *start != started) {
    return std::nullopt;
  }
  holder.command = ShownCommand(RawCommandLine(process.get()));
  holder.started = start;
  return holder;
}

// Windows has no whole-file locks in a table that others could read.
std::optional<LockHolder> FindLockHolder(uint64_t /*device*/, uint64_t /*inode*/) {
  return std::nullopt;
}

std::string ShownCommandLine(int64_t pid) {
  if (pid <= 0 || pid > 0xFFFFFFFF) {
    return {};
  }
  ProcessHandle process(static_cast<DWORD>(pid));
  if (process.get() == nullptr) {
    return {};
  }
  return ShownCommand(RawCommandLine(process.get()));
}

}  // namespace kvmaint
