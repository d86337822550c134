#pragma once

#include <cstdint>
#include <string_view>

#include "data/bytes.h"

namespace kvmaint {

// The per-day arrays have kDays + 1 = 32 elements, so a day number indexes them directly, without
// subtracting 1.
inline constexpr int kDays =
    31;  // days 1..31 of the per-day arrays; element 0 is kept, never shown

// One player of KARVELON.DAT (and of KARVELON.$$$ and KARVELON.OLD): 308 bytes.
class UserRecord : public RecordBytes<308> {
 public:
  // Byte offsets; a per-day array holds day d's word at its offset + 2 d.
  static constexpr size_t kFullName = 0;  // 30 characters
  // 32 two-byte words take 64 bytes: 30 + 64 = 94, where the monthly wins begin.
  static constexpr size_t kDailyScore = 30;
  static constexpr size_t kMonthlyWins = 94;
  static constexpr size_t kMonthlyLosses = 96;
  static constexpr size_t kDaysPlayed = 98;
  static constexpr size_t kWinsForMonth = 100;
  static constexpr size_t kReservedWord = 102;  // carried only by whole-record copies
  static constexpr size_t kHandsAllowed = 104;
  static constexpr size_t kHandsPlayed = 168;
  static constexpr size_t kLastPlayDate = 232;  // 10 characters
  static constexpr size_t kPlayedToday = 242;
  static constexpr size_t kExtraDaysPlayedToday = 306;

  // Day 5 of the daily scores lies at 30 + 2 * 5 = 40. Day 32 would give 94 and silently hit the
  // monthly wins, so 31 is the highest day to pass.
  static size_t DayOffset(size_t base, int day) { return base + 2 * static_cast<size_t>(day); }

  std::string_view FullName() const { return TextAt(kFullName, 30); }
  void SetFullName(std::string_view text) { SetTextAt(kFullName, 30, text); }
  void SetDailyScore(int day, int16_t v) { SetInt16At(DayOffset(kDailyScore, day), v); }
  int16_t MonthlyWins() const { return Int16At(kMonthlyWins); }
  void SetMonthlyWins(int16_t v) { SetInt16At(kMonthlyWins, v); }
  void SetMonthlyLosses(int16_t v) { SetInt16At(kMonthlyLosses, v); }
  void SetDaysPlayed(int16_t v) { SetInt16At(kDaysPlayed, v); }
  void SetWinsForMonth(int16_t v) { SetInt16At(kWinsForMonth, v); }
  void SetHandsAllowed(int day, int16_t v) { SetInt16At(DayOffset(kHandsAllowed, day), v); }
  void SetHandsPlayed(int day, int16_t v) { SetInt16At(DayOffset(kHandsPlayed, day), v); }
  void SetLastPlayDate(std::string_view text) { SetTextAt(kLastPlayDate, 10, text); }
  void SetPlayedToday(int day, int16_t v) { SetInt16At(DayOffset(kPlayedToday, day), v); }
  void SetExtraDaysPlayedToday(int16_t v) { SetInt16At(kExtraDaysPlayedToday, v); }
};

// The one record of KARVELON.CHP: 1164 bytes.
class ChampionRecord : public RecordBytes<1164> {
 public:
  // Byte offsets. ReservedHead (0..1) and ReservedTail (1154..1163) pass through unchanged.
  // The per-day arrays hold day d's element at their offset + 2 d (names: + 30 d).
  static constexpr size_t kLastMonthChampionName = 2;
  static constexpr size_t kLastMonthChampionScore = 32;
  static constexpr size_t kAllTimeChampionName = 34;
  static constexpr size_t kAllTimeChampionScore = 64;
  static constexpr size_t kDailyChampionRecordNumber = 66;
  // 32 names of 30 characters take 960 bytes: 130 + 960 = 1090, where the daily scores begin.
  static constexpr size_t kDailyChampionName = 130;
  static constexpr size_t kDailyChampionScore = 1090;

  // Widens the day before the multiplication, so that the offset sums stay in size_t.
  static size_t Index(int day) { return static_cast<size_t>(day); }

  void SetLastMonthChampionName(std::string_view t) { SetTextAt(kLastMonthChampionName, 30, t); }
  void SetLastMonthChampionScore(int16_t v) { SetInt16At(kLastMonthChampionScore, v); }
  void SetAllTimeChampionName(std::string_view t) { SetTextAt(kAllTimeChampionName, 30, t); }
  void SetAllTimeChampionScore(int16_t v) { SetInt16At(kAllTimeChampionScore, v); }
  void SetDailyChampionRecordNumber(int day, int16_t v) {
    SetInt16At(kDailyChampionRecordNumber + 2 * Index(day), v);
  }
  void SetDailyChampionName(int day, std::string_view t) {
    SetTextAt(kDailyChampionName + 30 * Index(day), 30, t);
  }
  void SetDailyChampionScore(int day, int16_t v) {
    SetInt16At(kDailyChampionScore + 2 * Index(day), v);
  }
};

// One rank of KARVELON.TTC: 38 bytes. Score counts ten-thousandths.
class TopTenEntry : public RecordBytes<38> {
 public:
  static constexpr size_t kFullName = 0;  // 30 characters
  // Eight bytes, 30 to 37, which complete the 38 of the entry; the scores of the other records
  // take two.
  static constexpr size_t kScore = 30;

  std::string_view FullName() const { return TextAt(kFullName, 30); }
  void SetFullName(std::string_view text) { SetTextAt(kFullName, 30, text); }
  // A stored 125000 stands for 12.5; the scaling is left to the caller.
  int64_t Score() const { return Int64At(kScore); }
  void SetScore(int64_t v) { SetInt64At(kScore, v); }
};

// Sets the size of the list below: 38 * 10 = 380 bytes, with rank 10 at 342.
inline constexpr int kTopTenRanks = 10;

// The ten entries of the top-ten page side by side, rank r at 38 (r - 1), as the file holds them.
using TopTenList = RecordBytes<38 * kTopTenRanks>;

}  // namespace kvmaint
