/*
 * Creates a new folder under TMPDIR, or under /tmp when that is unset or empty, and returns the
 * path mkdtemp completed in place.
 */
#include <stdlib.h>

#include <stdexcept>

#include "support/temp_folder.h"

namespace kvmaint::testing {

std::string MakeScratchFolder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
  // Mode 0700, a name nobody else has.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  return pattern;
}

}  // namespace kvmaint::testing
