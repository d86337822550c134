#include "support/system_calls.h"

#include <windows.h>

#include <stdlib.h>

#include <stdexcept>

namespace kvmaint::testing {

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
  // An empty value removes the variable.
  if (::_putenv_s(name.c_str(), value ? value->c_str() : "") != 0) {
    throw std::runtime_error("cannot set " + name);
  }
}

bool RunsAsRoot() {
  return false;
}

bool ChangeOwner(const std::string& /*path*/, UserId /*user*/) {
  return false;
}

int64_t ThisProcessId() {
  return ::GetCurrentProcessId();
}

int64_t EndedProcessId() {
  // The file holder of the Windows tests, beside this program: without arguments it only says
  // how it is used, here into nowhere.
  wchar_t self[MAX_PATH + 1];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  std::wstring program(self, length);
  program.erase(program.find_last_of(L"\\/") + 1);
  program += L"file_holder.exe";
  std::wstring command = L"\"" + program + L"\"";
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE nowhere =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nowhere;
  startup.hStdOutput = nowhere;
  startup.hStdError = nowhere;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  ::CloseHandle(nowhere);
  if (!started) {
    throw std::runtime_error("cannot start file_holder.exe (error " +
                             std::to_string(::GetLastError()) + ")");
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return process.dwProcessId;
}

std::string HostName() {
  wchar_t host[256] = {};
  DWORD length = sizeof host / sizeof host[0];
  if (!::GetComputerNameExW(ComputerNameDnsHostname, host, &length)) {
    throw std::runtime_error("cannot tell this machine's name");
  }
  std::string name(length * 4, '\0');
  name.resize(static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, host, static_cast<int>(length),
                                                        name.data(), static_cast<int>(name.size()),
                                                        nullptr, nullptr)));
  return name;
}

bool CommandLineTakesBytes() {
  return false;
}

std::optional<std::string> PermissionBits(const std::string& /*path*/) {
  return std::nullopt;
}

bool MakeFifo(const std::string& /*path*/) {
  return false;
}

}  // namespace kvmaint::testing
