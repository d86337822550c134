#include "platform/command_line.h"

namespace kvmaint {

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  if (argc < 1) {
    return {};
  }
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace kvmaint
