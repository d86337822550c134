/*
 * Builds the real console, file system and editor, hands them to RunKvmaint and returns its status
 * as the exit status of the process.
 */
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/editor.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/system_console.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = kvmaint::CommandLineWords(argc, argv);
  // Made outside the try, so that the handler below can still report through it.
  std::unique_ptr<kvmaint::Console> console = kvmaint::MakeSystemConsole();
  // Stays 1 when an exception keeps RunKvmaint from returning a status.
  int status = 1;
  try {
    auto fs = kvmaint::MakeCaseFoldingFileSystem(kvmaint::MakeRealFileSystem("."));
    // Made with the console, and destroyed at the end of the try, before the console is reset.
    auto editor = kvmaint::MakeSystemEditor(*console);
    status = kvmaint::RunKvmaint(arguments, *fs, *console, *editor);
  } catch (const std::exception& failure) {
    console->WriteError(std::string("kvmaint: ") + failure.what());
  }
  // Gives the terminal back; a run whose standard output lost its reader ends here, by SIGPIPE.
  console.reset();
  return status;
}
