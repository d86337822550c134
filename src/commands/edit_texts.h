#pragma once

#include <string_view>

#include "pages/page_reader.h"

namespace kvmaint::edit_texts {

inline constexpr std::string_view kNotFound = "User Not Found, Aborting Edit.";
inline constexpr std::string_view kNoChanges = "No Changes Made, Nothing Changed.";
inline constexpr std::string_view kEditAgain = "Edit Again [Y]es / [N]o";
inline constexpr std::string_view kEditAborted = "Edit Aborted, Nothing Changed.";
// How the import reader names the page in its incomplete-page message.
inline constexpr std::string_view kEditedPage = "The Edited Page";
// "<data file>" + kChangedMeanwhile
inline constexpr std::string_view kChangedMeanwhile =
    " Was Changed While The Page Was Being Edited.";
// kNoLongerHead + "<kind>" + kNoLongerTail
inline constexpr std::string_view kNoLongerHead = "The Edited Page Is No Longer A ";
inline constexpr std::string_view kNoLongerTail = " Page, Aborting.";
// In a UTF-8 locale: kAtLine + "<line>" + kAtColumn + "<column>" + kNoCodePageByte or kNotUtf8
inline constexpr std::string_view kAtLine = "Line ";
inline constexpr std::string_view kAtColumn = ", Column ";
inline constexpr std::string_view kNoCodePageByte =
    " Of The Edited Page Holds A Character Code Page 437 Cannot Store.";
inline constexpr std::string_view kNotUtf8 = " Of The Edited Page Is Not Valid UTF-8 Text.";

// Another run holds the folder when the editor closes: kKeptBusyHead + "<path>" + ".", then
// kKeptBusyTail.
inline constexpr std::string_view kKeptBusyHead = "The Edited Page Is Kept In ";
inline constexpr std::string_view kKeptBusyTail =
    "Nothing Changed. Copy It To EXPORT.TXT And Run IMPORT When That One Has Ended.";

struct KindName {
  PageKind kind;
  std::string_view name;
};
inline constexpr KindName kKindNames[] = {
    {PageKind::kUser, "User"},
    {PageKind::kChampion, "Champion"},
    {PageKind::kTopTen, "Top-Ten"},
};

// Standard error, after "kvmaint: ": "<data file>" + kKeptHead + "<path>"
inline constexpr std::string_view kKeptHead =
    " changed during the edit; the edited page is kept in ";

}  // namespace kvmaint::edit_texts
