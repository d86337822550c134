#pragma once

#include <string_view>

#include "pages/exchange_page.h"

namespace kvmaint {

// The champion page: 49 lines; line 1 holds the word CHAMPION by which the import knows it.
namespace champion_page {

inline constexpr int kLines = 49;

inline constexpr std::string_view kHead[] = {
    "KARVELLON MONTHLY CHAMPION & DAILY CHAMPION'S EXPORT File",
    "",  // DashLine
    "  You May Edit This File With Any ASCII Test Editor To Edit The Champsions",
    "  Record And Then Use the IMPORT Feature To Import The Edited Record Back",
    "  Into The Game's .CHP File. When Editing Records Place Your ASCII Editor In",
    "  OVERTYPE Mode And Edit Each Value Between The [] Brackets. DO NOT Swift",
    "  The Brackets From Their Positions For The IMPORT Feature Expects To See",
    "  The Values In Their Prespective Columns.",
    "",  // DashLine
    "ALL-TIME CHAMPION NAME     | [                              ]                |",
    "ALL-TIME CHAMPION SCORE    | [          ]                                    |",
    "LAST MONTHS CHAMPION NAME  | [                              ]                |",
    "LAST MONTHS CHAMPION SCORE | [          ]                                    |",
    "",  // DashLine
    "|   DAILY   |  RECORD  |         DAILY CHAMPIONS            |   CHAMPIONS    |",
    "| CHAMPIONS |  NUMBER  |            FULL NAME               |     SCORE      |",
    "",  // DashLine
};
inline constexpr int kDashLines[] = {2, 9, 14, 17, 49};
// Day d's row is line d + 17, with the day's two digits in columns 6 and 7.
inline constexpr std::string_view kDayRow =
    "DAY  01     |  [    ]  |  [                              ]  |  [          ]  |";
inline constexpr int kDayLineOffset = 17;
inline constexpr int kDayNumberColumn = 6;

inline constexpr PageField kAllTimeName{10, 31, 30};
inline constexpr PageField kAllTimeScore{11, 31, 10};
inline constexpr PageField kLastMonthName{12, 31, 30};
inline constexpr PageField kLastMonthScore{13, 31, 10};
inline constexpr PageField kDailyRecordNumber{kDayLineOffset, 17, 4};
inline constexpr PageField kDailyName{kDayLineOffset, 28, 30};
inline constexpr PageField kDailyScore{kDayLineOffset, 65, 10};

// How the console names the fields; a day's fields are named "DAY 03 " and the column's label.
inline constexpr std::string_view kAllTimeNameLabel = "ALL-TIME CHAMPION NAME";
inline constexpr std::string_view kAllTimeScoreLabel = "ALL-TIME CHAMPION SCORE";
inline constexpr std::string_view kLastMonthNameLabel = "LAST MONTHS CHAMPION NAME";
inline constexpr std::string_view kLastMonthScoreLabel = "LAST MONTHS CHAMPION SCORE";
inline constexpr std::string_view kDailyRecordNumberLabel = "RECORD NUMBER";
inline constexpr std::string_view kDailyNameLabel = "FULL NAME";
inline constexpr std::string_view kDailyScoreLabel = "SCORE";

}  // namespace champion_page

// Fills the page with the champion page's template: every text but the values in the brackets.
void FillChampionTemplate(ExchangePage& page);

}  // namespace kvmaint
