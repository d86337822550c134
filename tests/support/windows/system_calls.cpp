#include "support/system_calls.h"

#include <stdlib.h>

#include <stdexcept>

namespace kvmaint::testing {

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
  // An empty value removes the variable.
  if (::_putenv_s(name.c_str(), value ? value->c_str() : "") != 0) {
    throw std::runtime_error("cannot set " + name);
  }
}

bool RunsAsRoot() {
  return false;
}

bool ChangeOwner(const std::string& /*path*/, UserId /*user*/) {
  return false;
}

bool MakeFifo(const std::string& /*path*/) {
  return false;
}

}  // namespace kvmaint::testing
