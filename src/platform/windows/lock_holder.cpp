#include "platform/lock_holder.h"

#include <windows.h>

#include <shellapi.h>
#include <winternl.h>

#include <optional>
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

QueryInformationProcess NtQuery() {
  static const auto query = reinterpret_cast<QueryInformationProcess>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  return query;
}

// The command line as the system gives it (Windows 8.1 and later).
std::optional<std::wstring> GivenCommandLine(HANDLE process) {
  const QueryInformationProcess query = NtQuery();
  std::vector<char> buffer(4096);
  for (int attempt = 0; query != nullptr && attempt < 3; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(process, kProcessCommandLineInformation, buffer.data(),
                              static_cast<ULONG>(buffer.size()), &needed);
    if (status >= 0) {
      const auto* line = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
      if (line->Buffer == nullptr || line->Length == 0) {
        return std::nullopt;
      }
      return std::wstring(line->Buffer, line->Length / sizeof(wchar_t));
    }
    if (needed <= buffer.size()) {
      break;
    }
    buffer.resize(needed);
  }
  return std::nullopt;
}

// The command line as the process keeps it in its own memory, where the system gives no other
// way (earlier Windows, Wine): its process block names its parameters, which hold the line.
std::optional<std::wstring> KeptCommandLine(DWORD pid) {
  const QueryInformationProcess query = NtQuery();
  HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (query == nullptr || process == nullptr) {
    if (process != nullptr) {
      ::CloseHandle(process);
    }
    return std::nullopt;
  }
  std::optional<std::wstring> line;
  PROCESS_BASIC_INFORMATION basic{};
  ULONG length = 0;
  PEB block{};
  RTL_USER_PROCESS_PARAMETERS parameters{};
  constexpr USHORT kLongestLine = 32767 * sizeof(wchar_t);
  if (query(process, ProcessBasicInformation, &basic, sizeof basic, &length) >= 0 &&
      basic.PebBaseAddress != nullptr &&
      ::ReadProcessMemory(process, basic.PebBaseAddress, &block, sizeof block, nullptr) &&
      block.ProcessParameters != nullptr &&
      ::ReadProcessMemory(process, block.ProcessParameters, &parameters, sizeof parameters,
                          nullptr) &&
      parameters.CommandLine.Buffer != nullptr && parameters.CommandLine.Length > 0 &&
      parameters.CommandLine.Length <= kLongestLine) {
    std::wstring text(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (::ReadProcessMemory(process, parameters.CommandLine.Buffer, text.data(),
                            text.size() * sizeof(wchar_t), nullptr)) {
      line = std::move(text);
    }
  }
  ::CloseHandle(process);
  return line;
}

// The words of a command line, as the program's start-up code splits them.
std::vector<std::wstring> Words(const std::wstring& line) {
  std::vector<std::wstring> words;
  int count = 0;
  wchar_t** split = ::CommandLineToArgvW(line.c_str(), &count);
  if (split == nullptr) {
    return {line};
  }
  for (int i = 0; i < count; ++i) {
    words.emplace_back(split[i]);
  }
  ::LocalFree(split);
  return words;
}

// The words the process was started with, or failing that its program's path alone.
std::vector<std::wstring> CommandWords(HANDLE process, DWORD pid) {
  std::optional<std::wstring> line = GivenCommandLine(process);
  if (!line) {
    line = KeptCommandLine(pid);
  }
  // An empty line would be split as this process's own.
  if (line && line->find_first_not_of(L" \t") != std::wstring::npos) {
    return Words(*line);
  }
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (::QueryFullProcessImageNameW(process, 0, path.data(), &length)) {
    path.resize(length);
    return {path};
  }
  return {};
}

// The program without its folder, then the arguments, blanks between them, as on Linux.
std::string ShownCommand(std::vector<std::wstring> words) {
  if (words.empty()) {
    return {};
  }
  words[0].erase(0, words[0].find_last_of(L"\\/") + 1);
  std::wstring line;
  for (const std::wstring& word : words) {
    line += (line.empty() ? L"" : L" ") + word;
  }
  std::string command;
  for (char c : NarrowName(line)) {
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
  holder.command = ShownCommand(CommandWords(process.get(), static_cast<DWORD>(pid)));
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
  return ShownCommand(CommandWords(process.get(), static_cast<DWORD>(pid)));
}

}  // namespace kvmaint
