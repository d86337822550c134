#pragma once

// What the Windows tests share: a scratch folder, and a second real process that holds a file
// or the folder's lock (tests/windows/file_holder.cpp).

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvmaint::testing {

inline std::string Narrow(const std::wstring& wide) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(),
                        length, nullptr, nullptr);
  return narrow;
}

// A scratch folder of this test's own in the user's temporary folder, removed with its files.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int made = 0;
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::wstring(temp, length) + L"kvmaint-test-" +
            std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    EXPECT_TRUE(::CreateDirectoryW(path_.c_str(), nullptr)) << ::GetLastError();
  }
  ~ScratchFolder() {
    for (const std::wstring& name : Names()) {
      const std::wstring path = path_ + L"\\" + name;
      if (!::DeleteFileW(path.c_str())) {
        ::RemoveDirectoryW(path.c_str());
      }
    }
    ::RemoveDirectoryW(path_.c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string path() const { return Narrow(path_); }
  const std::wstring& wide_path() const { return path_; }
  std::wstring PathOf(const std::wstring& name) const { return path_ + L"\\" + name; }

  void Write(const std::wstring& name, const std::string& bytes) const {
    HANDLE file = ::CreateFileW(PathOf(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
  }

  std::string Read(const std::wstring& name) const {
    HANDLE file = ::CreateFileW(PathOf(name).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return "<missing>";
    }
    std::string bytes(1 << 16, '\0');
    DWORD read = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    ::CloseHandle(file);
    bytes.resize(read);
    return bytes;
  }

  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = ::FindFirstFileW((path_ + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
      return names;
    }
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") {
        names.push_back(name);
      }
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return names;
  }

 private:
  std::wstring path_;
};

// A second process that holds a file, or the folder's lock, until it is let go or killed.
class Holder {
 public:
  Holder(const std::wstring& mode, const std::wstring& path) {
    wchar_t self[MAX_PATH + 1];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    std::wstring program(self, length);
    program.erase(program.find_last_of(L"\\/") + 1);
    program += L"file_holder.exe";
    std::wstring command = L"\"" + program + L"\" " + mode + L" \"" + path + L"\"";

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
