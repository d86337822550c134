#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace kvmaint::testing {

struct ChildEnd {
  DWORD status = 0xFFFFFFFF;  // the exit code
  std::string out;            // standard output, as its bytes came
  std::string err;            // standard error
  DWORD pid = 0;              // its process id; 0 when it did not start
};

// Runs `command_line` (a whole UTF-16 command line, quoted as the test means it) in `folder`,
// with `input` on standard input through a pipe and the variables of `environment` set (an empty
// value removes one), and waits for it. A child that stops reading its input early ends the
// writing, not the test. With `output_reader_gone`, standard output is a pipe whose reader has
// gone before the child starts.
ChildEnd RunChild(const std::wstring& command_line, const std::wstring& folder,
                  const std::string& input = {},
                  const std::map<std::wstring, std::wstring>& environment = {},
                  bool output_reader_gone = false);

// The word quoted for a command line as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& word);

// A folder of the test's own under the system's temporary folder, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring PathOf(const std::wstring& name) const { return path_ + L"\\" + name; }
  void Write(const std::wstring& name, const std::string& bytes) const;
  std::string Read(const std::wstring& name) const;
  bool Has(const std::wstring& name) const;
  // The names of the files it holds.
  std::vector<std::wstring> Names() const;

 private:
  std::wstring path_;
};

// UTF-8 and UTF-16, for the tests' own texts.
std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

}  // namespace kvmaint::testing
