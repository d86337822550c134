#pragma once

#include <string_view>

#include "data/records.h"
#include "pages/exchange_page.h"

namespace kvmaint {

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

// Fills the page with the top-ten page's template: every text but the values in the brackets.
void FillTopTenTemplate(ExchangePage& page);

}  // namespace kvmaint
