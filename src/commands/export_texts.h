#pragma once

#include <string_view>

namespace kvmaint::export_texts {

inline constexpr std::string_view kNotFound = "User Not Found, Aborting Export.";

// Told for a field whose stored value the page cannot carry as it is; an import of the page
// with that field unchanged keeps the stored bytes. The record is kRecordHead + "2",
// kChampionRecord or kTopTenList.
inline constexpr std::string_view kRecordHead = "Record #";
inline constexpr std::string_view kChampionRecord = "The Champion Record";
inline constexpr std::string_view kTopTenList = "The Top-Ten List";
// label + kOf + record + kLineBreaks
inline constexpr std::string_view kOf = " Of ";
inline constexpr std::string_view kLineBreaks =
    " Holds Line End Or Ctrl-Z Bytes, Shown As Blanks; Kept Unless Changed.";
// label + kOf + record + kHolds + stored value + kShownCutAs + what the page shows + kKept
inline constexpr std::string_view kHolds = " Holds ";
inline constexpr std::string_view kShownCutAs = ", Shown Cut As ";
inline constexpr std::string_view kKept = "; Kept Unless Changed.";

}  // namespace kvmaint::export_texts
