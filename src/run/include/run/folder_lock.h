#pragma once

#include <string>
#include <string_view>

#include "run/session.h"

namespace kvmaint {

// Another run holds the folder: kFolderBusyHead + "<pid>" [+ " (" + "<command>" + ")"]
// [+ kFolderBusyStarted + "<YYYY-MM-DD HH:MM:SS>"] + ".", or kFolderBusyUnknown; then the tail.
inline constexpr std::string_view kFolderBusyHead = "This Folder Is In Use By Process ";
inline constexpr std::string_view kFolderBusyStarted = ", Started ";
inline constexpr std::string_view kFolderBusyUnknown =
    "This Folder Is In Use By Another Program, Which One Cannot Be Told.";
inline constexpr std::string_view kFolderBusyTail =
    "Nothing Changed. Run It Again When That One Has Ended.";
// Standard error, after "kvmaint: ": kLockWarningHead + "<system's reason>" + kLockWarningTail
inline constexpr std::string_view kLockWarningHead = "warning: cannot lock this folder (";
inline constexpr std::string_view kLockWarningTail =
    "); make sure no other kvmaint works in it meanwhile";

// Takes the game folder's lock, held until the run ends (or the folder is unlocked), so that
// no two runs that may write work in one folder at once. When another run holds it, tells who
// (the caller adds what happens now) and answers false. Where the file system cannot lock, one
// warning line goes to standard error and the run goes on without the lock.
bool LockGameFolder(Session& session);
// The line that names the run holding the folder, as far as the system tells.
std::string HolderLine(const FolderLock& lock);
// Lets other runs in again before the run ends.
void UnlockGameFolder(Session& session);

}  // namespace kvmaint
