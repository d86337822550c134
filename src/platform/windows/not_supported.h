#pragma once

#include <string>

#include "platform/failure.h"

namespace kvmaint {

// What the Windows build cannot do yet: "cannot <operation> <name>: not supported on Windows yet".
inline Failure NotSupportedYet(const std::string& operation, const std::string& name) {
  return Failure("cannot " + operation + " " + name + ": not supported on Windows yet");
}

}  // namespace kvmaint
