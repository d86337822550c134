#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kvmaint {

// `name` with its extension replaced, the new extension's letters in the case of the old one's:
// "karvelon.dat" with ".OLD" gives "karvelon.old".
std::string SiblingName(const std::string& name, std::string_view extension);

// A file of the tool's own, made beside the file it stands for and renamed into its place.
struct TemporaryFile {
  std::string name;
  std::unique_ptr<File> file;
};

// Names tried before a temporary file is given up.
inline constexpr int kTemporaryAttempts = 100;

// A name for a temporary file: eight random upper-case letters and digits and the kind's fixed
// extension (".~TX"), a valid DOS name.
std::string TemporaryName(std::string_view extension);

// Creates a temporary file of a name unique to this run (TemporaryName). Created exclusively: a
// name taken by any entry is never reused, another is drawn. Failures name `made_file`, the file
// the operator knows, and the temporary in addition.
TemporaryFile CreateTemporaryFile(FileSystem& fs, std::string_view extension,
                                  const std::string& made_file);

// The folder's entries with this extension, in any case, sorted.
std::vector<std::string> TemporaryFiles(FileSystem& fs, std::string_view extension);

// Removes those entries, left by runs that were killed while making `made_file`. Only a run
// that holds the folder's lock may know that no other run is making one of them now.
void RemoveLeftovers(FileSystem& fs, std::string_view extension, const std::string& made_file);

// Game folders copied from DOS media hold their files in any case. This file system uses, for a
// name that no entry has, the entry of the upper-case name, else the one entry that matches it
// without regard to case; several such entries stop the command (Failure) rather than guess. A
// name that matches nothing is used as it is, so files the tool creates get the tool's
// upper-case names.
std::unique_ptr<FileSystem> MakeCaseFoldingFileSystem(std::unique_ptr<FileSystem> inner);

}  // namespace kvmaint
