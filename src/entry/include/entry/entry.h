#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/editor.h"
#include "platform/file_system.h"

namespace kvmaint {

// One run of the tool: banner, one command chosen from the command line's words, exit status.
// 0 for every outcome the tool itself reports; 1 when a system failure stopped the command, or
// standard output failed (the console's Close included).
int RunKvmaint(const std::vector<std::string>& arguments, FileSystem& fs, Console& console,
               Editor& editor);

}  // namespace kvmaint
