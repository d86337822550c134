#pragma once

#include <string_view>

#include "exchange/exchange_page.h"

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

// The top-ten page: 23 lines; line 1 holds the word TOP-TEN by which the import knows it.
namespace top_ten_page {

inline constexpr int kLines = 23;

inline constexpr std::string_view kHead[] = {
    "KARVELLON TOP-TEN Monthly Champ's EXPORT File",
    "",  // DashLine
    "  You May Edit This File With Any ASCII Test Editor To Edit The Top-Ten Champ",
    "  Record's And Then Use the IMPORT Feature To Import The Edited Record Back",
    "  Into The Game's .TTC File. When Editing Records Place Your ASCII Editor In",
    "  OVERTYPE Mode And Edit Each Value Between The [] Brackets. DO NOT Swift",
    "  The Brackets From Their Positions For The IMPORT Feature Expects To See",
    "  The Values In Their Prespective Columns.",
    "",  // DashLine
    "| ----------------------- TOP TEN MONTHLY CHAMPIONS ------------------------ |",
    "| RANK ##              FULL NAME                         SCORE               |",
    "",  // DashLine
};
inline constexpr int kDashLines[] = {2, 9, 12, 23};
// Rank r's row is line r + 12, its label right-aligned in columns 1 to 7.
inline constexpr std::string_view kRankRow =
    "    1ST       [                              ]       [          ]            |";
inline constexpr std::string_view kRankLabels[] = {"    1ST", "    2ND", "    3RD", "    4TH",
                                                   "    5TH", "    6TH", "    7TH", "    8TH",
                                                   "    9TH", "   10TH"};
inline constexpr int kRankLineOffset = 12;

inline constexpr int kNameColumn = 16;
inline constexpr int kNameWidth = 30;
inline constexpr int kScoreColumn = 55;
inline constexpr int kScoreWidth = 10;

// A rank's fields are named by its label ("1ST", "10TH") and these.
inline constexpr std::string_view kNameLabel = "FULL NAME";
inline constexpr std::string_view kScoreLabel = "SCORE";

}  // namespace top_ten_page

}  // namespace kvmaint
