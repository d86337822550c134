#pragma once

#include <string_view>

#include "pages/exchange_page.h"

namespace kvmaint {

// The user page: 53 lines; line 1 holds the word USER by which the import knows it.
namespace user_page {

inline constexpr int kLines = 53;

// Lines 1 to 21 and 53; the day rows 22 to 52 come from kDayRow.
inline constexpr std::string_view kHead[] = {
    "KARVELLON USER EXPORT File",
    "",  // DashLine
    "  You May Edit This File With Any ASCII Test Editor To Edit This Users Game",
    "  Record And Then Use the IMPORT Feature To Import The Edited Record Back",
    "  Into The Game's .DAT File. When Editing Records Place Your ASCII Editor In",
    "  OVERTYPE Mode And Edit Each Value Between The [] Brackets. DO NOT Swift",
    "  The Brackets From Their Positions For The IMPORT Feature Expects To See",
    "  The Values In Their Prespective Columns.",
    "",  // DashLine
    "RECORD NUMBER              |---[   ]-----------------------------------------|",
    "FULL NAME                  |---[                              ]--------------|",
    "MONTHLY WINS               |---[       ]- Must Edit This Along With Daily's -|",
    "MONTHLY LOSSES             |---[       ]- Must Edit This Along With Daily's -|",
    "DAY'S PLAYED               |---[     ]---------------------------------------|",
    "LAST PLAY DATE             |---[          ]--- Format MM-DD-YYYY ------------|",
    "EXTRA DAYS PLAYED TODAY    |---[  ]------------------------------------------|",
    "WINS FOR MONTH             |---[  ]------------------------------------------|",
    "",  // DashLine
    "|   DAY    |    HANDS     |     HANDS    |  PLAYED TODAY   |      DAILY      |",
    "| NUMBER   |    PLAYED    |    ALLOWED   | [T]rue [F]alse  |      SCORE      |",
    "",  // DashLine
};
inline constexpr int kDashLines[] = {2, 9, 18, 21, 53};
// Day d's row is line d + 21, with the day's two digits in columns 5 and 6.
inline constexpr std::string_view kDayRow =
    "DAY 01     |-----[  ]-----|-----[  ]-----|-------[ ]-------|----[       ]----|";
inline constexpr int kDayLineOffset = 21;
inline constexpr int kDayNumberColumn = 5;

// Numbers up to 999 fit the bracket; larger ones run over its closing bracket and the dash
// after it, so the import reads all five columns.
inline constexpr PageField kRecordNumber{10, 33, 5};
inline constexpr PageField kFullName{11, 33, 30};
inline constexpr PageField kMonthlyWins{12, 33, 7};
inline constexpr PageField kMonthlyLosses{13, 33, 7};
inline constexpr PageField kDaysPlayed{14, 33, 5};
inline constexpr PageField kLastPlayDate{15, 33, 10};
inline constexpr PageField kExtraDaysPlayedToday{16, 33, 2};
inline constexpr PageField kWinsForMonth{17, 33, 2};
inline constexpr PageField kHandsPlayed{kDayLineOffset, 19, 2};
inline constexpr PageField kHandsAllowed{kDayLineOffset, 34, 2};
inline constexpr PageField kPlayedToday{kDayLineOffset, 51, 1};
inline constexpr PageField kDailyScore{kDayLineOffset, 66, 7};

// How the console names the fields, after the page's own labels; a day's fields are named
// "DAY 03 " and the column's label.
inline constexpr std::string_view kFullNameLabel = "FULL NAME";
inline constexpr std::string_view kMonthlyWinsLabel = "MONTHLY WINS";
inline constexpr std::string_view kMonthlyLossesLabel = "MONTHLY LOSSES";
inline constexpr std::string_view kDaysPlayedLabel = "DAY'S PLAYED";
inline constexpr std::string_view kLastPlayDateLabel = "LAST PLAY DATE";
inline constexpr std::string_view kExtraDaysPlayedTodayLabel = "EXTRA DAYS PLAYED TODAY";
inline constexpr std::string_view kWinsForMonthLabel = "WINS FOR MONTH";
inline constexpr std::string_view kHandsPlayedLabel = "HANDS PLAYED";
inline constexpr std::string_view kHandsAllowedLabel = "HANDS ALLOWED";
inline constexpr std::string_view kPlayedTodayLabel = "PLAYED TODAY";
inline constexpr std::string_view kDailyScoreLabel = "DAILY SCORE";

}  // namespace user_page

// Fills the page with the user page's template: every text but the values in the brackets.
void FillUserTemplate(ExchangePage& page);

}  // namespace kvmaint
