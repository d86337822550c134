/*
 * Holds the fixed console wording for the banner, the usage screen and the folder lock's messages.
 * Several texts are fragments that callers join with run-time values, so their edge blanks and
 * punctuation are part of the output.
 */
#pragma once

#include <string_view>

namespace kvmaint {

// Starts with a blank because RunKvmaint writes it on the same line, straight after kGameTitle.
inline constexpr std::string_view kBannerTitleTail =
    " User Record & Champion EXPORT & IMPORT Utility v1.0";
inline constexpr std::string_view kBannerNotice =
    "Maintenance Of The Game's Data Files, For Linux Terminals.";

// ShowUsage writes each element as one line, so the empty first and last ones give blank lines.
inline constexpr std::string_view kUsageLines[] = {
    "",
    "Usage For KVMAINT Utility",
    "-----------------------------------------------------------------",
    "   KVMAINT LIST              (List User's Name's To Screen)",
    "   KVMAINT EXPORT User Name  (Exports User's Full Record) ",
    "   KVMAINT EXPORT CHAMPION   (Exports Monthly Champions Record)",
    "   KVMAINT EXPORT TOP-TEN    (Exports Top-Ten Champions Records)",
    "   KVMAINT IMPORT            (Import Record From EXPORT.TXT)",
    "   KVMAINT RESET  User Name  (Reset Record To Previous Day)",
    "   KVMAINT DELETE User Name  (Delete User's Record)",
    "-----------------------------------------------------------------",
    "           Where: 'User Name' Is The Name To Work With.",
    "          All Records Are Exported To A EXPORT.TXT File.",
    "-----------------------------------------------------------------",
    "",
};

// Another run holds the folder: kFolderBusyHead + "<pid>" [+ " (" + "<command>" + ")"]
// [+ kFolderBusyStarted + "<YYYY-MM-DD HH:MM:SS>"] + ".", or kFolderBusyUnknown; then the tail.
inline constexpr std::string_view kFolderBusyHead = "This Folder Is In Use By Process ";
// Opens with a comma since it continues the sentence; without it and the command, process 412
// gives "This Folder Is In Use By Process 412."
inline constexpr std::string_view kFolderBusyStarted = ", Started ";
// A whole sentence with its own full stop, unlike the head.
inline constexpr std::string_view kFolderBusyUnknown =
    "This Folder Is In Use By Another Program, Which One Cannot Be Told.";
// True because RunCommand takes the lock before the command starts, then ends with status 1.
inline constexpr std::string_view kFolderBusyTail =
    "Nothing Changed. Run It Again When That One Has Ended.";
// Standard error, after "kvmaint: ": kLockWarningHead + "<system's reason>" + kLockWarningTail
inline constexpr std::string_view kLockWarningHead = "warning: cannot lock this folder (";
// Closes the bracket that kLockWarningHead opens.
inline constexpr std::string_view kLockWarningTail =
    "); make sure no other kvmaint works in it meanwhile";

}  // namespace kvmaint
