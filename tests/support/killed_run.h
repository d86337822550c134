#pragma once

#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {

// How a run that was to be killed ended.
struct KilledRun {
  bool killed = false;  // killed where it was to be, and not ended otherwise
  std::string how;      // how it ended, for a test's message
};

// Runs the tool as RunInProcess does, on the folder with `keys` to answer its question, but in
// a process of its own that is killed just before its file operation `k` (by SIGKILL; on
// Windows by TerminateProcess), so that nothing of the command, nor of the test program, runs
// after that point. On Windows that process is a helper program, and of the options only
// refuse_links, refuse_exchange and refuse_locks reach it.
KilledRun RunKilledAt(const TempFolder& folder, const std::vector<std::string>& arguments, int k,
                      FaultyFileSystem::Options options, const std::string& keys);

}  // namespace kvmaint::testing
