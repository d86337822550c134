#pragma once

// A second real process for the Windows tests, that holds a file or the folder's lock
// (tests/windows/file_holder.cpp).

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace kvmaint::testing {

// Whether the tests run under Wine rather than Windows, where Wine is known to fall short
// (its Restart Manager names no process).
inline bool UnderWine() {
  const HMODULE system = ::GetModuleHandleW(L"ntdll.dll");
  return system != nullptr && ::GetProcAddress(system, "wine_get_version") != nullptr;
}

// A second process that holds a file, or the folder's lock, until it is let go or killed; its
// command line has `words` between the mode and the path.
class Holder {
 public:
  Holder(const std::wstring& mode, const std::wstring& path, const std::wstring& words = {}) {
    wchar_t self[MAX_PATH + 1];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    std::wstring program(self, length);
    program.erase(program.find_last_of(L"\\/") + 1);
    program += L"file_holder.exe";
    std::wstring command = L"\"" + program + L"\" " + mode + L" " +
                           (words.empty() ? L"" : words + L" ") + L"\"" + path + L"\"";

    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE child_in = nullptr;
    HANDLE child_out = nullptr;
    EXPECT_TRUE(::CreatePipe(&child_in, &input_, &inherited, 0));
    EXPECT_TRUE(::CreatePipe(&output_, &child_out, &inherited, 0));
    ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    const BOOL started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                          0, nullptr, nullptr, &startup, &process_);
    EXPECT_TRUE(started) << ::GetLastError();
    ::CloseHandle(child_in);
    ::CloseHandle(child_out);
    // Its first line says whether it holds what it was asked to.
    std::string line;
    char c = 0;
    DWORD read = 0;
    while (started && ::ReadFile(output_, &c, 1, &read, nullptr) && read == 1 && c != '\n') {
      line += c;
    }
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();  // its standard output is in text mode
    }
    ready_ = line == "ready";
    first_line_ = line;
  }
  ~Holder() {
    Release();
    ::CloseHandle(output_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool ready() const { return ready_; }
  const std::string& first_line() const { return first_line_; }
  int64_t pid() const { return process_.dwProcessId; }

  // Its standard input ends, and it lets go as it ends.
  void Release() {
    if (input_ != nullptr) {
      ::CloseHandle(input_);
      input_ = nullptr;
    }
    Wait();
  }

  // Ended at once, as a crash or the task manager ends a process.
  void Kill() {
    if (process_.hProcess != nullptr) {
      ::TerminateProcess(process_.hProcess, 9);
    }
    Wait();
  }

 private:
  void Wait() {
    if (process_.hProcess != nullptr) {
      ::WaitForSingleObject(process_.hProcess, INFINITE);
      ::CloseHandle(process_.hProcess);
      ::CloseHandle(process_.hThread);
      process_.hProcess = nullptr;
    }
  }

  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool ready_ = false;
  std::string first_line_;
};

}  // namespace kvmaint::testing
