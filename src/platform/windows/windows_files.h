#pragma once

// What the Windows side of the file system shares between its files: names as Windows takes
// them, failures in the tool's words, and the lookups behind FileSystem's calls.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/file_system.h"

namespace kvmaint {

// A name or path of the tool's, as Windows takes it: the tool's names are UTF-8, and bytes that
// are not UTF-8 are read as code page 437, the game's own.
std::wstring WideName(const std::string& name);

// A name Windows gives, in UTF-8 as the tool keeps names.
std::string NarrowName(const std::wstring& name);

// The errno value that stands for the Windows error `error`, so that a caller looking at a
// Failure's reason sees the same one on every system; EIO for one without a counterpart.
int ErrnoOf(unsigned long error);

// "cannot <operation> <name>: <reason>", the reason in the words the tool uses on every system
// where there are such words, else in the system's own.
Failure WindowsFailure(const std::string& operation, const std::string& name, unsigned long error);

// Which other processes have the file at `path` open, and whether one of them may write to it.
FileHolders FindFileHolders(const std::wstring& path);

// The file at `path` is removed if Ctrl+C or the closing of the console ends the run; an empty
// path forgets it.
void RemoveFileIfKilled(const std::wstring& path);

// Seconds since 1970 of a Windows time (100 ns steps since 1601).
int64_t UnixSeconds(uint64_t windows_time);

}  // namespace kvmaint
