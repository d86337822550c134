#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kvmaint {

// `name` with its extension replaced, the new extension's letters in the case of the old one's:
// "karvelon.dat" with ".OLD" gives "karvelon.old".
std::string SiblingName(const std::string& name, std::string_view extension);

// Game folders copied from DOS media hold their files in any case. This file system uses, for a
// name that no entry has, the entry of the upper-case name, else the one entry that matches it
// without regard to case; several such entries stop the command (Failure) rather than guess. A
// name that matches nothing is used as it is, so files the tool creates get the tool's
// upper-case names.
std::unique_ptr<FileSystem> MakeCaseFoldingFileSystem(std::unique_ptr<FileSystem> inner);

}  // namespace kvmaint
