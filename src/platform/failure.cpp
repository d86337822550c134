/*
 * Words a system error for the operator and keeps its number for code that rethrows it.
 */
#include "platform/failure.h"

#include <cstring>

namespace kvmaint {

Failure Failure::System(const std::string& operation, const std::string& name, int error_number) {
  return Failure("cannot " + operation + " " + name + ": " + std::strerror(error_number),
                 error_number);
}

}  // namespace kvmaint
