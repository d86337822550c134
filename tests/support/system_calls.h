#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/run.h"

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

// Makes a named pipe (a FIFO) at `path`; false where the system has no such entries in a folder.
bool MakeFifo(const std::string& path);

}  // namespace kvmaint::testing
