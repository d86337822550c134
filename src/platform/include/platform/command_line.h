#pragma once

#include <string>
#include <vector>

namespace kvmaint {

// The words the tool was started with, after its own name. Where the system keeps the command
// line as characters (UTF-16 on Windows) they come in UTF-8, as a UTF-8 terminal types them;
// elsewhere they are the bytes of argv.
std::vector<std::string> CommandLineWords(int argc, char** argv);

}  // namespace kvmaint
