#include "platform/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include "windows_text.h"

namespace kvmaint {

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  // The C runtime's argv is in the ANSI code page, where a name typed with characters outside
  // it has lost them already: the words are taken from the command line itself.
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) {
    return argc < 1 ? std::vector<std::string>() : std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> result;
  for (int i = 1; i < count; ++i) {
    result.push_back(Utf8Text(words[i]));
  }
  LocalFree(words);
  return result;
}

}  // namespace kvmaint
