#pragma once

#include <cstddef>
#include <string_view>

#include "run/console_ops.h"

namespace kvmaint {

// CHECK's report. A file line: "<file>  <role>: " + (kMissing | kNotRead | "<n> Bytes, <m>
// Records|Entries" [+ ", <k> Bytes Of A Partial Last Record"]). A finding: kAttentionMark or
// kNoteMark, then its text, which names the file and the record numbers. Every count takes
// the singular for 1 (Noun): "1 Byte", "Record #3 Holds ...", "1 Needs Attention".
inline constexpr std::string_view kChecking = "Checking The Game's Data Files In This Folder.";
// "Its" has nothing to refer to here, so the text needs a sentence before it that names the other
// run.
inline constexpr std::string_view kBusyMeaning =
    "Its Temporary Files Are Its Own And Are Not Counted As Leftovers.";

inline constexpr std::string_view kUserRole = "User File";
inline constexpr std::string_view kYesterdayRole = "Yesterday's Copy";
inline constexpr std::string_view kBackupRole = "Backup Of The Last Delete";
inline constexpr std::string_view kChampionRole = "Champion File";
inline constexpr std::string_view kTopTenRole = "Top-Ten File";
inline constexpr std::string_view kMissing = "Missing";
inline constexpr std::string_view kNotRead = "Cannot Be Read";
inline constexpr Noun kBytesUnit{"Byte", "Bytes"};
inline constexpr Noun kRecordsUnit{"Record", "Records"};
inline constexpr Noun kEntriesUnit{"Entry", "Entries"};
inline constexpr Noun kPlayersUnit{"Player", "Players"};
inline constexpr Noun kBytesOfAPartial{"Byte Of A Partial Last Record",
                                       "Bytes Of A Partial Last Record"};

inline constexpr std::string_view kAttentionMark = "Needs Attention: ";
inline constexpr std::string_view kNoteMark = "Note: ";

// Standard error, after "kvmaint: ": kCannotRead + " <file>: " + the reason.
inline constexpr std::string_view kCannotRead = "cannot read";
inline constexpr std::string_view kNotARegularFile = "not a regular file";
// A dangling link gets a reason of its own, for example "cannot read KARVELON.DAT: a link to a
// file that does not exist", which tells it apart from a file that is simply missing.
inline constexpr std::string_view kLinkToNothing = "a link to a file that does not exist";

// kPartialHead + "<k> " + kPartialMiddle + "<n>" + kPartialTail
inline constexpr std::string_view kPartialHead = "A Partial Last Record Of ";
inline constexpr Noun kPartialMiddle{"Byte After Record #", "Bytes After Record #"};
inline constexpr std::string_view kPartialTail = "; The Game Or A Copy Was Interrupted.";
inline constexpr std::string_view kBeyondFormat =
    " Records, More Than The 32767 Its Format Can Number; Every Command Refuses The File.";
inline constexpr std::string_view kSameNameHead = "The Name ";
inline constexpr std::string_view kSameNameMiddle = " Is Held By Records ";
inline constexpr std::string_view kSameNameTail = "; Commands By Name Reach Only #";
inline constexpr std::string_view kSameNameEnd = ".";
// A finding about records: kRecordsHead + the numbers + its tail, each for one or for more.
inline constexpr Noun kRecordsHead{"Record ", "Records "};
inline constexpr Noun kLowerCaseTail{
    " Holds Lower-Case Letters In Its Name, Which No Typed Name Ever Finds.",
    " Hold Lower-Case Letters In Their Names, Which No Typed Name Ever Finds."};
inline constexpr Noun kLineEndTail{
    " Holds A Line End Or Ctrl-Z In A Name Or Date, Which A Page Shows As A Blank.",
    " Hold A Line End Or Ctrl-Z In A Name Or Date, Which A Page Shows As A Blank."};
inline constexpr Noun kEmptyTail{" Has An Empty Name.", " Have Empty Names."};
inline constexpr Noun kUnshownTail{" Holds Values A Page Cannot Show Whole; EXPORT Names Them.",
                                   " Hold Values A Page Cannot Show Whole; EXPORT Names Them."};
inline constexpr std::string_view kUnshownChampion =
    "The Champion Record Holds Values A Page Cannot Show Whole; EXPORT Names Them.";
inline constexpr std::string_view kUnshownTopTen =
    "The Top-Ten List Holds Values A Page Cannot Show Whole; EXPORT Names Them.";
inline constexpr std::string_view kMissingYesterday = "Is Missing: RESET Has No Copy To Use.";
inline constexpr std::string_view kMissingBackup = "Is Missing: RESTORE Has Nothing To Undo.";
inline constexpr std::string_view kMissingChampion = "Is Missing.";
inline constexpr std::string_view kMissingTopTen = "Is Missing.";
inline constexpr std::string_view kChampionNotOne = "Does Not Hold Exactly One Whole Record.";
inline constexpr std::string_view kTopTenNotWhole = "Does Not Hold Whole Entries.";
// kBackupFile + " " + kBackupHoldsHead + "<n> Player(s)" + kBackupHoldsMiddle + names +
// kBackupHoldsTail
inline constexpr std::string_view kBackupHoldsHead = "Holds ";
inline constexpr std::string_view kBackupHoldsMiddle = " KARVELON.DAT Does Not: ";
inline constexpr std::string_view kBackupHoldsTail = " (RESTORE Would Bring Them Back).";
inline constexpr Noun kYesterdayTail{
    " Holds Another Player Today Than In KARVELON.$$$; RESET Refuses It.",
    " Hold Another Player Today Than In KARVELON.$$$; RESET Refuses Them."};
inline constexpr std::string_view kLeftoverBackup =
    "Was Left By An Interrupted Deletion And May Hold The Only Copy Of A Backup; Keep It "
    "Until You Know.";
inline constexpr std::string_view kLeftoverUserFile =
    "Is A Half-Built User File Left By An Interrupted Deletion; The Next DELETE Removes It.";
inline constexpr std::string_view kLeftoverPage =
    "Is A Half-Written Page Left By An Interrupted Export; The Next EXPORT Removes It.";
inline constexpr std::string_view kOtherRunsFile = "Belongs To The Run Working In This Folder.";
inline constexpr std::string_view kAndMore = "And";
inline constexpr std::string_view kMoreRecords = "More";
inline constexpr size_t kShownNames = 18;  // names listed in one finding, the rest counted

// "Check Done: <a> Need Attention, <n> Notes, <u> Files Could Not Be Read.", each for one
// in the singular: "1 Needs Attention, 1 Note, 1 File Could Not Be Read".
inline constexpr std::string_view kClosingHead = "Check Done: ";
inline constexpr Noun kClosingAttention{"Needs Attention", "Need Attention"};
inline constexpr Noun kClosingNotes{"Note", "Notes"};
inline constexpr Noun kClosingUnreadable{"File Could Not Be Read", "Files Could Not Be Read"};

}  // namespace kvmaint
