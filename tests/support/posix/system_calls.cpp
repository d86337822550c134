#include "support/system_calls.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace kvmaint::testing {

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
  if ((value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str())) != 0) {
    throw std::runtime_error("cannot set " + name);
  }
}

bool RunsAsRoot() {
  return ::geteuid() == 0;
}

bool ChangeOwner(const std::string& path, UserId user) {
  return ::chown(path.c_str(), user, user) == 0;
}

bool MakeFifo(const std::string& path) {
  return ::mkfifo(path.c_str(), 0644) == 0;
}

}  // namespace kvmaint::testing
