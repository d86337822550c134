/*
 * Wraps the POSIX calls that tests need for environment, users, processes and files. Some failures
 * throw, while others come back as false or nullopt for the test to handle.
 */
#include "support/system_calls.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace kvmaint::testing {

// Without a value the variable is removed, which differs from setting it to an empty string.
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

int64_t ThisProcessId() {
  return ::getpid();
}

// The child is waited for before its number is returned, so it is not left as a zombie that still
// holds the number.
int64_t EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) {
    throw std::runtime_error("waitpid failed");
  }
  return child;
}

std::string HostName() {
  // Zeroed and filled to one byte less, so the name ends in a NUL even if cut.
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) {
    throw std::runtime_error("gethostname failed");
  }
  return host;
}

bool CommandLineTakesBytes() {
  return true;
}

std::optional<std::string> PermissionBits(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  char bits[8];
  std::snprintf(bits, sizeof bits, "%o", static_cast<unsigned>(info.st_mode & 07777));
  return bits;
}

bool MakeFifo(const std::string& path) {
  return ::mkfifo(path.c_str(), 0644) == 0;
}

}  // namespace kvmaint::testing
