#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/run.h"

namespace kvmaint::testing {

namespace {

std::wstring Decoded(const std::string& text, UINT code_page, DWORD flags) {
  const int length = ::MultiByteToWideChar(code_page, flags, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) {
    return {};
  }
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(code_page, flags, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

// A text of the tests as UTF-16: UTF-8, or else bytes of code page 437, which a test types as
// a terminal of the DOS character set sends them (each byte one character, and back to the same
// byte when the tool reads its command line in that code page).
std::wstring Wide(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  std::wstring wide = Decoded(text, CP_UTF8, MB_ERR_INVALID_CHARS);
  if (wide.empty()) {
    wide = Decoded(text, 437, 0);
  }
  if (wide.empty()) {
    throw std::runtime_error("cannot pass on as UTF-16: " + text);
  }
  return wide;
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it holds a
// blank or a quote (or is empty), a quote escaped by a backslash, and the backslashes before a
// quote (or before the closing quote) doubled.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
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

// This process's environment with `changes` put in: a block of NAME=VALUE strings, each ended
// by NUL, the block by another.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& changes) {
  std::map<std::wstring, std::wstring> variables;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      std::wstring text = entry;
      // Entries such as "=C:=C:\x" keep the current folder of each drive: their name starts
      // with the '='.
      const size_t equals = text.find(L'=', 1);
      if (equals != std::wstring::npos) {
        variables[text.substr(0, equals)] = text.substr(equals + 1);
      }
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : changes) {
    variables[Wide(name)] = Wide(value);
  }
  std::wstring result;
  for (const auto& [name, value] : variables) {
    result += name + L"=" + value;
    result += L'\0';
  }
  result += L'\0';
  return result;
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&& other) noexcept {
    Close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
    return *this;
  }
  HANDLE get() const { return handle_; }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A pipe whose end for the child is inherited and the test's end is not.
void MakePipe(Handle& read_end, Handle& write_end, bool child_reads) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &inherited, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  read_end = Handle(read);
  write_end = Handle(write);
  ::SetHandleInformation(child_reads ? write : read, HANDLE_FLAG_INHERIT, 0);
}

void ReadAll(HANDLE from, std::string& into) {
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    into.append(buffer, got);
  }
}

// Children inherit every inheritable handle that exists as they start: one start at a time, so
// that no child holds another's pipe open (and its reader never sees the end).
std::mutex g_start;

RunResult Run(const OutputTarget& output, const std::string& folder,
              const std::vector<std::string>& arguments, const std::string& input,
              const std::map<std::string, std::string>& environment) {
  std::wstring command_line;
  for (const std::string& word : ToolCommand()) {
    command_line += (command_line.empty() ? L"" : L" ") + Quoted(Wide(word));
  }
  for (const std::string& argument : arguments) {
    command_line += L" " + Quoted(Wide(argument));
  }
  std::wstring block = EnvironmentBlock(environment);
  const std::wstring directory = Wide(folder);

  Handle in_read, in_write, out_read, out_write, err_read, err_write;
  PROCESS_INFORMATION process{};
  {
    std::lock_guard<std::mutex> one_at_a_time(g_start);
    MakePipe(in_read, in_write, true);
    MakePipe(err_read, err_write, false);
    if (output.kind == OutputTarget::Kind::kFile) {
      SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      out_write = Handle(::CreateFileW(Wide(output.file).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (out_write.get() == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create " + output.file);
      }
    } else {
      MakePipe(out_read, out_write, false);
      if (output.kind == OutputTarget::Kind::kClosedPipe) {
        out_read.Close();  // gone before the tool starts
      }
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read.get();
    startup.hStdOutput = out_write.get();
    startup.hStdError = err_write.get();
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT, block.data(), directory.c_str(), &startup,
                          &process)) {
      throw std::runtime_error("cannot start the tool in " + folder + " (error " +
                               std::to_string(::GetLastError()) + ")");
    }
    in_read.Close();
    out_write.Close();
    err_write.Close();
  }
  Handle process_handle(process.hProcess);
  Handle thread_handle(process.hThread);

  RunResult result;
  // The tool may end without reading its keys: the write then fails, which is not the test's
  // failure.
  std::thread writer([&] {
    DWORD written = 0;
    size_t done = 0;
    while (done < input.size() &&
           ::WriteFile(in_write.get(), input.data() + done, static_cast<DWORD>(input.size() - done),
                       &written, nullptr)) {
      done += written;
    }
    in_write.Close();
  });
  std::thread error_reader([&] { ReadAll(err_read.get(), result.err); });
  if (out_read.get() != nullptr) {
    ReadAll(out_read.get(), result.out);
  }
  error_reader.join();
  writer.join();
  ::WaitForSingleObject(process_handle.get(), INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process_handle.get(), &status);
  result.status = static_cast<int>(status);
  return result;
}

}  // namespace

std::string WhyUserCannotRunIn(const std::string& /*folder*/, UserId /*user*/) {
  return "Windows has no runs as another user by id";
}

std::string ToolEmulator() {
  return KVMAINT_EMULATOR;
}

std::vector<std::string> ToolCommand() {
  return {KVMAINT_BINARY};
}

std::string HolderCommand(const std::vector<std::string>& arguments) {
  std::string command = KVMAINT_BINARY;
  command.erase(0, command.find_last_of("/\\") + 1);
  for (const std::string& argument : arguments) {
    command += " " + argument;
  }
  constexpr size_t kLongestShown = 60;
  if (command.size() > kLongestShown) {
    command.resize(kLongestShown - 3);
    command += "...";
  }
  return command;
}

std::string OwnCommandStart() {
  return "kvmaint_tests";
}

bool RestoreDefaultSignals() {
  return true;
}

RunResult RunBinary(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& input, const std::map<std::string, std::string>& environment,
                    std::optional<UserId> user) {
  if (user) {
    throw std::runtime_error("no runs as another user on Windows");
  }
  return Run(OutputTarget{}, folder, arguments, input, environment);
}

RunResult RunBinaryTo(const OutputTarget& output, const std::string& folder,
                      const std::vector<std::string>& arguments, const std::string& input,
                      const std::map<std::string, std::string>& environment) {
  return Run(output, folder, arguments, input, environment);
}

}  // namespace kvmaint::testing
