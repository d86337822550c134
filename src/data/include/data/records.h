#pragma once

#include <cstdint>
#include <string_view>

#include "data/bytes.h"

namespace kvmaint {

inline constexpr int kDays =
    31;  // days 1..31 of the per-day arrays; element 0 is kept, never shown

// One player of KARVELON.DAT (and of KARVELON.$$$ and KARVELON.OLD): 308 bytes.
class UserRecord : public RecordBytes<308> {
 public:
  std::string_view FullName() const { return TextAt(0, 30); }
  void SetFullName(std::string_view text) { SetTextAt(0, 30, text); }
  int16_t DailyScore(int day) const { return Int16At(DayOffset(30, day)); }
  void SetDailyScore(int day, int16_t v) { SetInt16At(DayOffset(30, day), v); }
  int16_t MonthlyWins() const { return Int16At(94); }
  void SetMonthlyWins(int16_t v) { SetInt16At(94, v); }
  int16_t MonthlyLosses() const { return Int16At(96); }
  void SetMonthlyLosses(int16_t v) { SetInt16At(96, v); }
  int16_t DaysPlayed() const { return Int16At(98); }
  void SetDaysPlayed(int16_t v) { SetInt16At(98, v); }
  int16_t WinsForMonth() const { return Int16At(100); }
  void SetWinsForMonth(int16_t v) { SetInt16At(100, v); }
  // ReservedWord at offset 102 is carried only by whole-record copies.
  int16_t HandsAllowed(int day) const { return Int16At(DayOffset(104, day)); }
  void SetHandsAllowed(int day, int16_t v) { SetInt16At(DayOffset(104, day), v); }
  int16_t HandsPlayed(int day) const { return Int16At(DayOffset(168, day)); }
  void SetHandsPlayed(int day, int16_t v) { SetInt16At(DayOffset(168, day), v); }
  std::string_view LastPlayDate() const { return TextAt(232, 10); }
  void SetLastPlayDate(std::string_view text) { SetTextAt(232, 10, text); }
  int16_t PlayedToday(int day) const { return Int16At(DayOffset(242, day)); }
  void SetPlayedToday(int day, int16_t v) { SetInt16At(DayOffset(242, day), v); }
  int16_t ExtraDaysPlayedToday() const { return Int16At(306); }
  void SetExtraDaysPlayedToday(int16_t v) { SetInt16At(306, v); }

 private:
  static size_t DayOffset(size_t base, int day) { return base + 2 * static_cast<size_t>(day); }
};

// The one record of KARVELON.CHP: 1164 bytes.
class ChampionRecord : public RecordBytes<1164> {
 public:
  // ReservedHead (offset 0) and ReservedTail (1154..1163) pass through unchanged.
  std::string_view LastMonthChampionName() const { return TextAt(2, 30); }
  void SetLastMonthChampionName(std::string_view t) { SetTextAt(2, 30, t); }
  int16_t LastMonthChampionScore() const { return Int16At(32); }
  void SetLastMonthChampionScore(int16_t v) { SetInt16At(32, v); }
  std::string_view AllTimeChampionName() const { return TextAt(34, 30); }
  void SetAllTimeChampionName(std::string_view t) { SetTextAt(34, 30, t); }
  int16_t AllTimeChampionScore() const { return Int16At(64); }
  void SetAllTimeChampionScore(int16_t v) { SetInt16At(64, v); }
  int16_t DailyChampionRecordNumber(int day) const { return Int16At(66 + 2 * Index(day)); }
  void SetDailyChampionRecordNumber(int day, int16_t v) { SetInt16At(66 + 2 * Index(day), v); }
  std::string_view DailyChampionName(int day) const { return TextAt(130 + 30 * Index(day), 30); }
  void SetDailyChampionName(int day, std::string_view t) {
    SetTextAt(130 + 30 * Index(day), 30, t);
  }
  int16_t DailyChampionScore(int day) const { return Int16At(1090 + 2 * Index(day)); }
  void SetDailyChampionScore(int day, int16_t v) { SetInt16At(1090 + 2 * Index(day), v); }

 private:
  static size_t Index(int day) { return static_cast<size_t>(day); }
};

// One rank of KARVELON.TTC: 38 bytes. Score counts ten-thousandths.
class TopTenEntry : public RecordBytes<38> {
 public:
  std::string_view FullName() const { return TextAt(0, 30); }
  void SetFullName(std::string_view text) { SetTextAt(0, 30, text); }
  int64_t Score() const { return Int64At(30); }
  void SetScore(int64_t v) { SetInt64At(30, v); }
};

inline constexpr int kTopTenRanks = 10;

}  // namespace kvmaint
