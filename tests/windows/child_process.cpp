/*
 * Starts a program with pipes for its three standard streams, feeds it input, gathers what it
 * writes, and gives tests short-lived folders to run it in. RunChild changes this process's own
 * environment just long enough for the child to inherit it, so two calls must not overlap on
 * different threads. All three streams are then moved at the same time, and the exit code is read
 * once they have ended.
 */
#include "windows/child_process.h"

#include <gtest/gtest.h>

#include <thread>

namespace kvmaint::testing {

namespace {

// Reads until ReadFile fails or gives no bytes: at the end of a file, or for a pipe once every
// handle to its write end is closed.
std::string ReadAll(HANDLE pipe) {
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.append(buffer, got);
  }
  return bytes;
}

// Owns `pipe` and closes it at the end, which is how the child sees the end of its input. A failed
// write, as when the child has closed its end, stops the loop.
void WriteAllAndClose(HANDLE pipe, std::string bytes) {
  DWORD written = 0;
  size_t at = 0;
  while (at < bytes.size() && WriteFile(pipe, bytes.data() + at,
                                        static_cast<DWORD>(bytes.size() - at), &written, nullptr)) {
    at += written;
  }
  CloseHandle(pipe);
}

// A pipe whose one end the child inherits.
void MakePipe(HANDLE& read, HANDLE& write, bool child_reads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0));
  // CreatePipe made both ends inheritable. The test's own end must not be, or the child would hold
  // the write end of its own input and never see it end.
  SetHandleInformation(child_reads ? write : read, HANDLE_FLAG_INHERIT, 0);
}

std::wstring Variable(const std::wstring& name, bool& present) {
  std::wstring value(32768, L'\0');
  const DWORD length =
      GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
  present = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  value.resize(length);
  return value;
}

}  // namespace

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) {
    return {};
  }
  // The first call only measures. The size is passed in, so no closing NUL is counted; a size of 0
  // would be an error, hence the early return above.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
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

// Backslashes are held back until the character after them is known, as they need doubling only
// before a quote. One backslash and a quote come out as 1 * 2 + 1 = 3 backslashes and the quote;
// two at the end of the word become four, so that the closing quote still closes.
std::wstring Quoted(const std::wstring& word) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

ChildEnd RunChild(const std::wstring& command_line, const std::wstring& folder,
                  const std::string& input, const std::map<std::wstring, std::wstring>& environment,
                  bool output_reader_gone) {
  ChildEnd end;
  HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
  MakePipe(in_read, in_write, true);
  MakePipe(out_read, out_write, false);
  MakePipe(err_read, err_write, false);
  if (output_reader_gone) {
    CloseHandle(out_read);
    out_read = nullptr;
  }
  // The child takes the test's environment, with these changes, which are undone after.
  std::map<std::wstring, std::pair<bool, std::wstring>> before;
  for (const auto& [name, value] : environment) {
    bool present = false;
    std::wstring old = Variable(name, present);
    before[name] = {present, old};
    SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line, so it gets a copy of its own that ends in NUL.
  std::vector<wchar_t> line(command_line.begin(), command_line.end());
  line.push_back(L'\0');
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.c_str(), &startup, &process);
  // Kept now, as the calls below can change the last error.
  const DWORD start_error = GetLastError();
  for (const auto& [name, old] : before) {
    SetEnvironmentVariableW(name.c_str(), old.first ? old.second.c_str() : nullptr);
  }
  // These copies of the child's ends must go: while this process held a write end, ReadAll would
  // never see the output end.
  CloseHandle(in_read);
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (!started) {
    ADD_FAILURE() << "cannot start " << Narrow(command_line) << ": error " << start_error;
    CloseHandle(in_write);
    if (out_read != nullptr) {
      CloseHandle(out_read);
    }
    CloseHandle(err_read);
    return end;
  }
  end.pid = process.dwProcessId;
  // Input and output have a thread each, and errors are read on this one. Otherwise a child
  // blocked on a full pipe would wait for the test while the test waits for the child.
  std::thread writer(WriteAllAndClose, in_write, input);
  std::string out;
  std::thread out_reader([&] {
    if (out_read != nullptr) {
      out = ReadAll(out_read);
    }
  });
  std::string err = ReadAll(err_read);
  out_reader.join();
  writer.join();
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &end.status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  if (out_read != nullptr) {
    CloseHandle(out_read);
  }
  CloseHandle(err_read);
  end.out = std::move(out);
  end.err = std::move(err);
  return end;
}

ScratchFolder::ScratchFolder() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  EXPECT_GT(length, 0u);
  static unsigned count = 0;
  for (;;) {
    // The process id keeps parallel runs apart, and the count keeps the folders of one run apart.
    // A name left behind by an earlier process is passed over by trying the next count.
    path_ = std::wstring(temp, length) + L"kvmaint-test-" + std::to_wstring(GetCurrentProcessId()) +
            L"-" + std::to_wstring(++count);
    if (CreateDirectoryW(path_.c_str(), nullptr)) {
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      ADD_FAILURE() << "cannot create " << Narrow(path_);
      return;
    }
  }
}

// Attributes are reset first because a read-only file cannot be deleted. RemoveDirectoryW takes
// only empty folders, so a test that puts files in a subfolder has to remove them itself.
ScratchFolder::~ScratchFolder() {
  for (const std::wstring& name : Names()) {
    const std::wstring path = PathOf(name);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(path.c_str())) {
      RemoveDirectoryW(path.c_str());  // a folder a test made in it
    }
  }
  RemoveDirectoryW(path_.c_str());
}

void ScratchFolder::Write(const std::wstring& name, const std::string& bytes) const {
  HANDLE file = CreateFileW(PathOf(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(name);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(file);
}

std::string ScratchFolder::Read(const std::wstring& name) const {
  HANDLE file = CreateFileW(PathOf(name).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot read " << Narrow(name);
    return {};
  }
  std::string bytes = ReadAll(file);
  CloseHandle(file);
  return bytes;
}

bool ScratchFolder::Has(const std::wstring& name) const {
  return GetFileAttributesW(PathOf(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> ScratchFolder::Names() const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(PathOf(L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") {
      names.push_back(name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace kvmaint::testing
