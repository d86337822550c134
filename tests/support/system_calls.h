#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {

// Sets this process's environment variable `name` to `value`, or removes it (nullopt).
void SetVariable(const std::string& name, const std::optional<std::string>& value);

// Whether this process runs as the superuser (root); never on Windows.
bool RunsAsRoot();

// Gives the entry `path` this owner and group; false where it cannot (or the system has none).
bool ChangeOwner(const std::string& path, UserId user);

// This process's id, as the system numbers processes.
int64_t ThisProcessId();

// The id of a process that has ended: a child started here and waited for.
int64_t EndedProcessId();

// This machine's name, as the system gives it.
std::string HostName();

// Whether the tool gets the words of its command line as the bytes a terminal sent (POSIX), so
// that a test can type a byte that is no character; not where the command line comes as
// characters (Windows' UTF-16 command line).
bool CommandLineTakesBytes();

// The permission bits of the entry at `path` in octal, as "600"; nullopt where the system gives
// files none (Windows) or the entry cannot be looked at.
std::optional<std::string> PermissionBits(const std::string& path);

// Points the system's folder for temporary files, where EDIT makes its private page, to the
// folder for the life of the object: TMPDIR on POSIX systems, TMP on Windows.
class PrivateFolder {
 public:
  explicit PrivateFolder(const TempFolder& folder) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      before_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      SetVariable(name, folder.path());
    }
  }
  ~PrivateFolder() {
    for (size_t i = 0; i < kNames.size(); ++i) {
      SetVariable(kNames[i], before_[i]);
    }
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

 private:
  static constexpr std::array<const char*, 2> kNames = {"TMPDIR", "TMP"};
  std::vector<std::optional<std::string>> before_;
};

// Makes a named pipe (a FIFO) at `path`; false where the system has no such entries in a folder.
bool MakeFifo(const std::string& path);

}  // namespace kvmaint::testing
