#pragma once

#include <string_view>

namespace kvmaint::import_texts {

inline constexpr std::string_view kUpdateQuestion = "Update Record With EXPORT File [Y]es / [N]o";

// kLayoutLine + "21" + kLayoutColumn + "1" + kLayoutOf + "EXPORT.TXT" + kLayoutTail
inline constexpr std::string_view kLayoutLine = "Line ";
inline constexpr std::string_view kLayoutColumn = ", Column ";
inline constexpr std::string_view kLayoutOf = " Of ";
inline constexpr std::string_view kLayoutTail = " Does Not Match The Page Layout, Nothing Changed.";

// What Y writes, told before the question. A place is "Record #5 Of KARVELON.DAT" (kRecordHead
// + "5" + kRecordOf + file), or a file name.
inline constexpr std::string_view kRecordHead = "Record #";
inline constexpr std::string_view kRecordOf = " Of ";
// label + kChangesFrom + stored value + kChangesTo + new value + kFullStop
inline constexpr std::string_view kChangesFrom = " Changes From ";
inline constexpr std::string_view kChangesTo = " To ";
inline constexpr std::string_view kFullStop = ".";
// kNothingChanges + place + kFullStop
inline constexpr std::string_view kNothingChanges = "Nothing Changes In ";
// place + kBelongsTo + name + kReplacesPlayer + count + kFieldsDiffer (kFieldDiffers for 1)
inline constexpr std::string_view kBelongsTo = " Now Belongs To ";
inline constexpr std::string_view kReplacesPlayer = ": Y Replaces That Player, ";
// place + kHoldsNoName + count + kFieldsDiffer (kFieldDiffers for 1)
inline constexpr std::string_view kHoldsNoName = " Holds No Name: Y Replaces It, ";
// The line after either: the record is built from the page alone.
inline constexpr std::string_view kUnseenCleared = "Fields The Page Does Not Show Are Cleared.";
inline constexpr std::string_view kFieldsDiffer = " Fields Differ.";
inline constexpr std::string_view kFieldDiffers = " Field Differs.";
// place + kAddedAtEnd, or place + kAddedAfter + count + kEmptyRecords
inline constexpr std::string_view kAddedAtEnd = " Does Not Exist Yet: Y Adds It At The End.";
inline constexpr std::string_view kAddedAfter = " Does Not Exist Yet: Y Adds It After ";
inline constexpr std::string_view kEmptyRecords = " Empty Records.";
inline constexpr std::string_view kEmptyRecord = " Empty Record.";
// file + kNoWholeRecord
inline constexpr std::string_view kNoWholeRecord =
    " Does Not Hold A Whole Record Yet: Y Writes One.";
// file + kHoldsRanks + count + kOfTheRanks
inline constexpr std::string_view kHoldsRanks = " Holds ";
inline constexpr std::string_view kOfTheRanks = " Of The 10 Ranks: Y Writes All 10.";

// After Y, when the data looked at for the question is no longer there: place + kChangedSince
inline constexpr std::string_view kChangedSince = " Has Changed Since It Was Shown.";

}  // namespace kvmaint::import_texts
