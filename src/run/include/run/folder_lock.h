#pragma once

#include <optional>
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
// Held by a lock file of another machine: kLockedHead + "<pid>" + kLockedOnHost + "<host>"
// [+ kFolderBusyStarted + "<YYYY-MM-DD HH:MM:SS>"] + "."; then kRemoveHead + "KARVELON.~LK" +
// kRemoveTail. A lock file that names nobody: kUnnamedLock (the lock file's name in front), then
// kRemoveUnnamedHead + "KARVELON.~LK" + kRemoveTail.
inline constexpr std::string_view kLockedHead = "This Folder Is Locked By Process ";
inline constexpr std::string_view kLockedOnHost = " On Host ";
inline constexpr std::string_view kUnnamedLock = " Locks This Folder But Does Not Say For Whom.";
inline constexpr std::string_view kRemoveHead = "If That Run Has Ended, Remove ";
inline constexpr std::string_view kRemoveUnnamedHead = "If No Other Run Works Here, Remove ";
inline constexpr std::string_view kRemoveTail = " From This Folder And Run It Again.";
// A lock file whose run has ended: "KARVELON.~LK" + kTakenOverHead + "<pid>" + kTakenOverTail
inline constexpr std::string_view kTakenOverHead = " Was Left By Process ";
inline constexpr std::string_view kTakenOverTail = ", Which Has Ended: This Run Takes It Over.";
// Standard error, after "kvmaint: ": kLockWarningHead + "<system's reason>" + kLockWarningTail
inline constexpr std::string_view kLockWarningHead = "warning: cannot lock this folder (";
inline constexpr std::string_view kLockWarningTail =
    "); make sure no other kvmaint works in it meanwhile";
// Standard error, after "kvmaint: ": kUnlockWarningHead + "KARVELON.~LK (<reason>)" +
// kUnlockWarningTail
inline constexpr std::string_view kUnlockWarningHead = "warning: cannot remove ";
inline constexpr std::string_view kUnlockWarningTail = "; the next run takes it over";

// Takes the game folder's lock, held until the run ends (or the folder is unlocked), so that
// no two runs that may write work in one folder at once: the folder's own lock where the file
// system has one, else a lock file made only where none exists (kLockFile). A holder that lets
// go within about a second is waited for. When another run keeps it, tells who (the caller adds
// what happens now) and answers false. Once held, names the backups in waiting that interrupted
// runs left (TellKeptLeftovers), before anything else. Where neither lock can be had, one
// warning line goes to standard error and the run goes on without the lock.
bool LockGameFolder(Session& session);
// Lets other runs in again before the run ends; the lock file is removed.
void UnlockGameFolder(Session& session);

// Who holds the folder, without taking its lock, as the system's lock table or the lock file
// tells: nullopt while no other run holds it.
std::optional<FolderLock> FolderHolder(Session& session);
// The lines that name the run holding the folder, as far as it can be told; for a lock file the
// second says how to remove it (else empty).
std::string HolderLine(const FolderLock& lock);
std::string RemovalLine(const FolderLock& lock);

// Names each backup in waiting that a killed run left, which may hold the only copy of a
// backup: "Kept <name>, Left By An Interrupted Deletion Or Restore: ...". Never removes one, and
// names them once a run.
void TellKeptLeftovers(Session& session);

}  // namespace kvmaint
