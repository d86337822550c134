/*
 * Gives the tests their process, environment and host calls on Windows, through Win32 and the C
 * runtime. The root, ownership, command-line bytes, permission and FIFO functions touch nothing
 * and give a fixed false or nullopt. The others throw std::runtime_error when a checked call
 * fails.
 */
#include "support/system_calls.h"

#include <windows.h>

#include <stdlib.h>

#include <stdexcept>
#include <string>

#include "windows/child_process.h"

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
  // how it is used, and ends.
  wchar_t self[MAX_PATH + 1];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  std::wstring folder(self, length);
  // Cuts from the last separator on: C:\\t\\a.exe leaves C:\\t, without a trailing backslash.
  folder.erase(folder.find_last_of(L"\\/"));
  const ChildEnd end = RunChild(Quoted(folder + L"\\file_holder.exe"), folder);
  if (end.pid == 0) {
    throw std::runtime_error("cannot start file_holder.exe");
  }
  return end.pid;
}

std::string HostName() {
  wchar_t host[256] = {};
  // The size is counted in wide characters, not bytes; on success the call replaces it with the
  // name's length without the closing null.
  DWORD length = sizeof host / sizeof host[0];
  if (!::GetComputerNameExW(ComputerNameDnsHostname, host, &length)) {
    throw std::runtime_error("cannot tell this machine's name");
  }
  // UTF-8 takes at most three bytes per UTF-16 unit, so four are enough. Five ASCII letters get 20
  // bytes, then resize keeps the 5 written.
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
