/*
 * Holds the fixed wording that a run prints around its command: the rest of the banner after the
 * game title, and the head and foot of the usage screen, which ShowUsage writes one element per
 * line.
 */
#pragma once

#include <string_view>

namespace kvmaint {

// Written straight after kGameTitle, hence the leading blank.
inline constexpr std::string_view kBannerTitleTail =
    " User Record & Champion EXPORT & IMPORT Utility v1.0";
inline constexpr std::string_view kBannerNotice =
    "Maintenance Of The Game's Data Files, For Linux Terminals And Windows Consoles.";

// The usage screen around the command lines, which come from the command table.
inline constexpr std::string_view kUsageHead[] = {
    "",
    "Usage For KVMAINT Utility",
    "-----------------------------------------------------------------",
};
inline constexpr std::string_view kUsageFoot[] = {
    "-----------------------------------------------------------------",
    "           Where: 'User Name' Is The Name To Work With.",
    "          All Records Are Exported To A EXPORT.TXT File.",
    "-----------------------------------------------------------------",
    "",
};

}  // namespace kvmaint
