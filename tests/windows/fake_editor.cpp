// An "editor" for the tests of EDIT on Windows, run by the tool as the operator's editor would
// be. What it does comes from its environment:
//   KVMAINT_FAKE_LOG     a file it appends its command line to (UTF-8, one line each run)
//   KVMAINT_FAKE_SEEN    a file it writes the bytes it found in the page to
//   KVMAINT_FAKE_FROM    a file whose bytes it puts into the page, in place of what was there
//   KVMAINT_FAKE_STATUS  its exit code (0 when unset)
//   KVMAINT_FAKE_POKE    a file it writes an X into, at the offset KVMAINT_FAKE_POKE_AT, as
//                        the game writes while the operator edits
//   KVMAINT_FAKE_WAIT    a file it waits for before it ends, as an operator takes their time;
//                        meanwhile Ctrl+C and Ctrl+Break do not end it, as an editor that uses
//                        those keys itself
// The page is the last word of its command line, as the system's start-up code reads it.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::wstring Variable(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD length = GetEnvironmentVariableW(name, value, 32768);
  return std::wstring(value, length < 32768 ? length : 0);
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) {
    return {};
  }
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return text;
}

bool ReadWhole(const std::wstring& path, std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  return true;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes, DWORD disposition) {
  HANDLE file =
      CreateFileW(path.c_str(), disposition == OPEN_ALWAYS ? FILE_APPEND_DATA : GENERIC_WRITE,
                  FILE_SHARE_READ, nullptr, disposition, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
      written == bytes.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

int main() {
  // First of all, so that the keys are its own before the log says it runs.
  const std::wstring wait = Variable(L"KVMAINT_FAKE_WAIT");
  if (!wait.empty()) {
    SetConsoleCtrlHandler(nullptr, TRUE);
  }
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr || count < 2) {
    return 90;
  }
  const std::wstring page = words[count - 1];
  std::string seen;
  const bool found = ReadWhole(page, seen);
  const std::wstring log = Variable(L"KVMAINT_FAKE_LOG");
  if (!log.empty() && !WriteWhole(log, Utf8(GetCommandLineW()) + "\n", OPEN_ALWAYS)) {
    return 91;
  }
  const std::wstring seen_file = Variable(L"KVMAINT_FAKE_SEEN");
  if (!seen_file.empty() && !WriteWhole(seen_file, found ? seen : "(no file)", CREATE_ALWAYS)) {
    return 91;
  }
  const std::wstring from = Variable(L"KVMAINT_FAKE_FROM");
  if (!from.empty()) {
    std::string bytes;
    if (!ReadWhole(from, bytes) || !WriteWhole(page, bytes, CREATE_ALWAYS)) {
      return 92;
    }
  }
  if (!wait.empty()) {
    while (GetFileAttributesW(wait.c_str()) == INVALID_FILE_ATTRIBUTES) {
      Sleep(20);
    }
  }
  const std::wstring poke = Variable(L"KVMAINT_FAKE_POKE");
  if (!poke.empty()) {
    HANDLE file = CreateFileW(poke.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = std::stoll(Variable(L"KVMAINT_FAKE_POKE_AT"));
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE || !SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !WriteFile(file, "X", 1, &written, nullptr)) {
      return 93;
    }
    CloseHandle(file);
  }
  const std::wstring status = Variable(L"KVMAINT_FAKE_STATUS");
  return status.empty() ? 0 : std::stoi(status);
}
