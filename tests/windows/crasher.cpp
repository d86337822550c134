// A run that crashes, for the tests of what a crash leaves: it takes the console, sets a file
// to be removed if the run is killed, and then ends as its first argument says:
//   crasher abort|fault|throw <file>
#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/system_console.h"
#include "windows/windows_files.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    return 90;
  }
  const std::wstring how = argv[1];
  kvmaint::RemoveFileIfKilled(argv[2]);
  auto console = kvmaint::MakeSystemConsole();
  console->TakeTerminal();
  console->Write("before\r\n");
  console->Flush();
  // No system error dialog: the test machine has nobody to close it.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (how == L"abort") {
    std::abort();
  }
  if (how == L"fault") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  if (how == L"throw") {
    throw std::runtime_error("not caught");
  }
  return 91;
}
