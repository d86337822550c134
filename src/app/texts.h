#pragma once

#include <string_view>

namespace kvmaint {

inline constexpr std::string_view kBannerTitleTail =
    " User Record & Champion EXPORT & IMPORT Utility v1.0";
inline constexpr std::string_view kBannerNotice =
    "Maintenance Of The Game's Data Files, For Linux Terminals.";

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

}  // namespace kvmaint
