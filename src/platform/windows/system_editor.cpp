#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor_command.h"
#include "platform/editor.h"
#include "platform/failure.h"
#include "windows_files.h"

namespace kvmaint {

namespace {

// Shared with the control handlers, which the system runs on a thread of its own.
std::array<wchar_t, 32768> g_private_path{};    // the longest path the system has
std::atomic<bool> g_private_file_armed{false};  // the handler removes the file when set
bool g_private_file_exists = false;             // one at a time, since the handler knows one path

// Ctrl+C and the rest end the run: the private file goes first, unless it is kept. The console's
// handler, installed before, gives the console back after.
BOOL WINAPI RemovePrivateFileAndEnd(DWORD /*event*/) {
  if (g_private_file_armed.exchange(false)) {
    DeleteFileW(g_private_path.data());
  }
  return FALSE;
}

// While the editor runs, Ctrl+C and Ctrl+Break are the editor's alone: the console sends them
// to every program on it, and the tool waits for the editor to end. A closed console window
// still ends the run.
BOOL WINAPI LeaveKeysToEditor(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

bool IsBlank(std::wstring_view text) {
  return text.find_first_not_of(L" \t\r\n") == std::wstring_view::npos;
}

std::wstring Variable(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      return {};
    }
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);  // the size it needs, its closing NUL included
  }
}

// %VISUAL%, else %EDITOR%; an empty or all-blank variable counts as unset. Empty for neither.
std::wstring EditorValue() {
  for (const wchar_t* name : {L"VISUAL", L"EDITOR"}) {
    std::wstring value = Variable(name);
    if (!IsBlank(value)) {
      return value;
    }
  }
  return {};
}

// The system's own start-up code reads an unquoted program path with blanks by trying each
// blank as the end of the name in turn (C:\Program.exe before C:\Program Files\...). A value that
// is, whole, the path of a file names that file and nothing before it: it is quoted.
std::wstring ProgramPart(const std::wstring& value) {
  if (value.find_first_of(L" \t") == std::wstring::npos || value.find(L'"') != std::wstring::npos) {
    return value;
  }
  const DWORD attributes = GetFileAttributesW(value.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return L"\"" + value + L"\"";
  }
  return value;
}

}  // namespace

std::wstring QuotedWord(std::wstring_view word) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring DefaultEditor() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length == 0 || length >= folder.size()) {
    return L"notepad.exe";
  }
  folder.resize(length);
  return QuotedWord(folder + L"\\notepad.exe");
}

std::wstring EditorCommandLine(const std::wstring& value, std::wstring_view path) {
  return ProgramPart(value) + L" " + QuotedWord(path);
}

namespace {

struct EditorEnd {
  DWORD start_error = 0;  // why the editor could not be started; 0 when it was
  DWORD status = 0;       // its exit code
};

EditorEnd RunAndWait(const std::wstring& command_line) {
  EditorEnd end;
  // The system may write into the command line it is given.
  std::vector<wchar_t> line(command_line.begin(), command_line.end());
  line.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  SetConsoleCtrlHandler(LeaveKeysToEditor, TRUE);
  // No handle of the tool's goes to the editor (the folder's lock among them, which must end
  // with the tool); a console editor finds the console by itself.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    end.start_error = GetLastError();
    SetConsoleCtrlHandler(LeaveKeysToEditor, FALSE);
    return end;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  if (!GetExitCodeProcess(process.hProcess, &end.status)) {
    end.status = GetLastError();
  }
  CloseHandle(process.hProcess);
  SetConsoleCtrlHandler(LeaveKeysToEditor, FALSE);
  return end;
}

// An exit code as a person reads it: small ones in decimal, the system's status codes (a crash,
// Ctrl+C) in hexadecimal as the system's documents list them.
std::string StatusText(DWORD status) {
  if (status < 0x10000) {
    return std::to_string(status);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) {
    text += kHex[(status >> shift) & 0xF];
  }
  return text;
}

class SystemEditor : public Editor {
 public:
  explicit SystemEditor(Console& console) : console_(console) {}

  void Edit(const std::string& path) override {
    const std::wstring chosen = EditorValue();
    // Notepad by its place in the system's folder, not by a search that looks into the tool's
    // own folder and the game folder first, where a program of that name could lie.
    const std::wstring value = chosen.empty() ? DefaultEditor() : chosen;
    const std::string program = chosen.empty() ? "notepad.exe" : NarrowName(chosen);
    console_.ReleaseTerminal();
    const EditorEnd end = RunAndWait(EditorCommandLine(value, WideName(path)));
    console_.ReclaimTerminal();
    if (end.start_error != 0) {
      throw WindowsFailure("start the editor", program, end.start_error);
    }
    if (end.status != 0) {
      throw Failure("the editor " + program + " ended with status " + StatusText(end.status));
    }
  }

 private:
  Console& console_;
};

// The user's temporary folder, without the separator at its end (but a drive's root keeps it).
std::wstring TemporaryFolder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) {
      throw WindowsFailure("find", "the temporary folder", GetLastError());
    }
    if (length < folder.size()) {
      folder.resize(length);
      break;
    }
    folder.resize(length + 1);
  }
  if (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) {
    folder.pop_back();
  }
  return folder;
}

// Full access for the user who runs the tool and for the system, nobody else: the file holds a
// player's record while it waits for the editor.
class OwnerOnly {
 public:
  OwnerOnly() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      return;
    }
    std::vector<uint8_t> user(256);
    DWORD needed = 0;
    if (!GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()),
                             &needed)) {
      user.resize(needed);
      if (!GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()),
                               &needed)) {
        CloseHandle(token);
        return;
      }
    }
    CloseHandle(token);
    wchar_t* sid = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
      return;
    }
    const std::wstring text = std::wstring(L"D:P(A;;FA;;;SY)(A;;FA;;;") + sid + L")";
    LocalFree(sid);
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                             &descriptor_, nullptr)) {
      attributes_.nLength = sizeof attributes_;
      attributes_.lpSecurityDescriptor = descriptor_;
      attributes_.bInheritHandle = FALSE;
    }
  }
  ~OwnerOnly() {
    if (descriptor_ != nullptr) {
      LocalFree(descriptor_);
    }
  }
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;

  // nullptr where the system could not say who the user is: the folder's own rules then hold.
  SECURITY_ATTRIBUTES* attributes() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// Six letters or digits that no earlier try used, from the time, the process and a count.
std::wstring NameTail(uint32_t attempt) {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  uint64_t mix = GetTickCount64() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
                 (static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15ULL);
  LARGE_INTEGER counter;
  if (QueryPerformanceCounter(&counter)) {
    mix ^= static_cast<uint64_t>(counter.QuadPart) * 0xBF58476D1CE4E5B9ULL;
  }
  std::wstring tail;
  for (int i = 0; i < 6; ++i) {
    mix ^= mix >> 31;
    mix *= 0x94D049BB133111EBULL;
    tail += kLetters[mix % 36];
  }
  return tail;
}

}  // namespace

std::unique_ptr<Editor> MakeSystemEditor(Console& console) {
  return std::make_unique<SystemEditor>(console);
}

PrivateFile::PrivateFile() {
  if (g_private_file_exists) {
    throw Failure("a private file is already in use");
  }
  const std::wstring folder = TemporaryFolder();
  folder_ = NarrowName(folder);
  const std::wstring joined =
      folder.back() == L'\\' || folder.back() == L'/' ? folder : folder + L"\\";
  OwnerOnly owner_only;
  std::wstring path;
  for (uint32_t attempt = 0;; ++attempt) {
    // An ending editors know as text.
    path = joined + L"kvmaint-edit-" + NameTail(attempt) + L".txt";
    if (path.size() >= g_private_path.size()) {
      throw WindowsFailure("create a private file in", folder_, ERROR_FILENAME_EXCED_RANGE);
    }
    // The path goes to the handler before the file exists, so that the file never exists
    // without the handler that removes it.
    std::copy(path.begin(), path.end(), g_private_path.begin());
    g_private_path[path.size()] = L'\0';
    SetConsoleCtrlHandler(RemovePrivateFileAndEnd, TRUE);
    g_private_file_armed = true;
    // A name nobody else has: never an existing file, nor a link someone put there.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, owner_only.attributes(), CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      break;
    }
    const DWORD error = GetLastError();
    g_private_file_armed = false;
    SetConsoleCtrlHandler(RemovePrivateFileAndEnd, FALSE);
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 100) {
      throw WindowsFailure("create a private file in", folder_, error);
    }
  }
  path_ = NarrowName(path);
  name_ = NarrowName(path.substr(joined.size()));
  g_private_file_exists = true;
}

PrivateFile::~PrivateFile() {
  if (g_private_file_armed.exchange(false)) {
    DeleteFileW(g_private_path.data());
  }
  SetConsoleCtrlHandler(RemovePrivateFileAndEnd, FALSE);
  g_private_file_exists = false;
}

void PrivateFile::Keep() {
  g_private_file_armed = false;
}

}  // namespace kvmaint
