#include "pages/page_fields.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "data/records.h"
#include "data/text_rules.h"
#include "pages/champion_page.h"
#include "pages/field_text.h"
#include "pages/top_ten_page.h"
#include "pages/user_page.h"

namespace kvmaint {

namespace {

constexpr char kCtrlZ = 26;

std::string DayLabel(int day, std::string_view label) {
  return "DAY " + FormatTwoDigits(static_cast<int16_t>(day)) + " " + std::string(label);
}

PageField OnDay(const PageField& field, int day) {
  return {field.line + day, field.column, field.width};
}

std::vector<FieldSpec> UserFields() {
  using namespace user_page;
  using U = UserRecord;
  std::vector<FieldSpec> fields = {
      {std::string(kFullNameLabel), kFullName, FieldType::kName, U::kFullName},
      {std::string(kMonthlyWinsLabel), kMonthlyWins, FieldType::kNumber, U::kMonthlyWins},
      {std::string(kMonthlyLossesLabel), kMonthlyLosses, FieldType::kNumber, U::kMonthlyLosses},
      {std::string(kDaysPlayedLabel), kDaysPlayed, FieldType::kNumber, U::kDaysPlayed},
      {std::string(kLastPlayDateLabel), kLastPlayDate, FieldType::kDate, U::kLastPlayDate},
      {std::string(kExtraDaysPlayedTodayLabel), kExtraDaysPlayedToday, FieldType::kNumber,
       U::kExtraDaysPlayedToday},
      {std::string(kWinsForMonthLabel), kWinsForMonth, FieldType::kNumber, U::kWinsForMonth},
  };
  for (int day = 1; day <= kDays; ++day) {
    fields.push_back({DayLabel(day, kHandsPlayedLabel), OnDay(kHandsPlayed, day),
                      FieldType::kTwoDigits, U::DayOffset(U::kHandsPlayed, day)});
    fields.push_back({DayLabel(day, kHandsAllowedLabel), OnDay(kHandsAllowed, day),
                      FieldType::kTwoDigits, U::DayOffset(U::kHandsAllowed, day)});
    fields.push_back({DayLabel(day, kPlayedTodayLabel), OnDay(kPlayedToday, day), FieldType::kFlag,
                      U::DayOffset(U::kPlayedToday, day)});
    fields.push_back({DayLabel(day, kDailyScoreLabel), OnDay(kDailyScore, day), FieldType::kNumber,
                      U::DayOffset(U::kDailyScore, day)});
  }
  return fields;
}

std::vector<FieldSpec> ChampionFields() {
  using namespace champion_page;
  using C = ChampionRecord;
  std::vector<FieldSpec> fields = {
      {std::string(kAllTimeNameLabel), kAllTimeName, FieldType::kName, C::kAllTimeChampionName},
      {std::string(kAllTimeScoreLabel), kAllTimeScore, FieldType::kNumber,
       C::kAllTimeChampionScore},
      {std::string(kLastMonthNameLabel), kLastMonthName, FieldType::kName,
       C::kLastMonthChampionName},
      {std::string(kLastMonthScoreLabel), kLastMonthScore, FieldType::kNumber,
       C::kLastMonthChampionScore},
  };
  for (int day = 1; day <= kDays; ++day) {
    const size_t d = C::Index(day);
    fields.push_back({DayLabel(day, kDailyRecordNumberLabel), OnDay(kDailyRecordNumber, day),
                      FieldType::kNumber, C::kDailyChampionRecordNumber + 2 * d});
    fields.push_back({DayLabel(day, kDailyNameLabel), OnDay(kDailyName, day), FieldType::kName,
                      C::kDailyChampionName + 30 * d});
    fields.push_back({DayLabel(day, kDailyScoreLabel), OnDay(kDailyScore, day), FieldType::kNumber,
                      C::kDailyChampionScore + 2 * d});
  }
  return fields;
}

std::vector<FieldSpec> TopTenFields() {
  using namespace top_ten_page;
  std::vector<FieldSpec> fields;
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    const std::string label(TrimBlanksAndNuls(kRankLabels[rank - 1]));
    const int line = rank + kRankLineOffset;
    const size_t entry = TopTenEntry::kSize * static_cast<size_t>(rank - 1);
    fields.push_back({label + " " + std::string(kNameLabel),
                      {line, kNameColumn, kNameWidth},
                      FieldType::kName,
                      entry + TopTenEntry::kFullName});
    fields.push_back({label + " " + std::string(kScoreLabel),
                      {line, kScoreColumn, kScoreWidth},
                      FieldType::kScore,
                      entry + TopTenEntry::kScore});
  }
  return fields;
}

size_t ValueSize(FieldType type) {
  switch (type) {
    case FieldType::kName:
      return 30;
    case FieldType::kDate:
      return 10;
    case FieldType::kScore:
      return 8;
    default:
      return 2;
  }
}

int16_t Int16Of(std::span<const uint8_t> bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

int64_t Int64Of(std::span<const uint8_t> bytes) {
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i) {
    bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  }
  return static_cast<int64_t>(bits);
}

std::string_view TextOf(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool IsLineBreakByte(char c) {
  return c == '\r' || c == '\n' || c == kCtrlZ;
}

std::string WithoutLineBreaks(std::string_view text) {
  std::string safe(text);
  std::replace_if(safe.begin(), safe.end(), IsLineBreakByte, ' ');
  return safe;
}

}  // namespace

const std::vector<FieldSpec>& PageFields(PageKind kind) {
  static const std::vector<FieldSpec> user = UserFields();
  static const std::vector<FieldSpec> champion = ChampionFields();
  static const std::vector<FieldSpec> top_ten = TopTenFields();
  switch (kind) {
    case PageKind::kUser:
      return user;
    case PageKind::kChampion:
      return champion;
    case PageKind::kTopTen:
      break;
  }
  return top_ten;
}

std::span<const uint8_t> ValueBytes(const FieldSpec& field, std::span<const uint8_t> record) {
  return record.subspan(field.offset, ValueSize(field.type));
}

std::string ExportText(const FieldSpec& field, std::span<const uint8_t> record) {
  const std::span<const uint8_t> value = ValueBytes(field, record);
  switch (field.type) {
    case FieldType::kNumber:
      return FormatTrimmedNumber(Int16Of(value));
    case FieldType::kTwoDigits:
      return FormatTwoDigits(Int16Of(value));
    case FieldType::kFlag:
      return FormatFlag(Int16Of(value));
    case FieldType::kName:
      return WithoutLineBreaks(TextOf(value));
    case FieldType::kDate:
      return WithoutLineBreaks(TrimBlanksAndNuls(TextOf(value)));
    case FieldType::kScore:
      return FormatScore(Int64Of(value));
  }
  return {};
}

std::string PageText(const FieldSpec& field, std::span<const uint8_t> record) {
  std::string text = ExportText(field, record);
  text.resize(static_cast<size_t>(field.place.width), ' ');
  return text;
}

bool HoldsLineBreakBytes(const FieldSpec& field, std::span<const uint8_t> record) {
  if (field.type != FieldType::kName && field.type != FieldType::kDate) {
    return false;
  }
  const std::string_view text = TextOf(ValueBytes(field, record));
  // Most texts hold no control byte at all, which eight bytes at a time tell quickly.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  uint64_t below_blank = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    below_blank |= (word - 0x20 * kOnes) & ~word & (0x80 * kOnes);
  }
  for (; i < text.size(); ++i) {
    below_blank |= static_cast<unsigned char>(text[i]) < 0x20 ? 1u : 0u;
  }
  return below_blank != 0 && std::any_of(text.begin(), text.end(), IsLineBreakByte);
}

std::string ToldValue(const FieldSpec& field, std::span<const uint8_t> record) {
  if (field.type == FieldType::kName || field.type == FieldType::kDate) {
    std::string_view text = TextOf(ValueBytes(field, record));
    const size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    std::string told(1, '"');
    told.append(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
    told.push_back('"');
    return told;
  }
  if (field.type == FieldType::kTwoDigits) {
    return FormatTrimmedNumber(Int16Of(ValueBytes(field, record)));
  }
  return ExportText(field, record);
}

namespace {

bool IsSixteenBits(FieldType type) {
  return type == FieldType::kNumber || type == FieldType::kTwoDigits || type == FieldType::kFlag;
}

// The length of ExportText, without making the text where that is cheap.
size_t ExportTextLength(const FieldSpec& field, std::span<const uint8_t> record) {
  switch (field.type) {
    case FieldType::kName:
      return ValueSize(field.type);
    case FieldType::kDate:
      return TrimBlanksAndNuls(TextOf(ValueBytes(field, record))).size();
    default:
      return ExportText(field, record).size();
  }
}

}  // namespace

PageLoss LossOnPage(const FieldSpec& field, std::span<const uint8_t> record) {
  return {HoldsLineBreakBytes(field, record),
          ExportTextLength(field, record) > static_cast<size_t>(field.place.width)};
}

PageLossScanner::PageLossScanner(PageKind kind, size_t stored_length) {
  std::vector<std::pair<FieldType, int>> memo_kinds;
  for (const FieldSpec& field : PageFields(kind)) {
    if (field.offset >= stored_length) {
      continue;
    }
    if (!IsSixteenBits(field.type)) {
      others_.push_back(&field);
      continue;
    }
    const std::pair<FieldType, int> memo_kind{field.type, field.place.width};
    auto found = std::find(memo_kinds.begin(), memo_kinds.end(), memo_kind);
    if (found == memo_kinds.end()) {
      memo_kinds.push_back(memo_kind);
      memos_.push_back(MakeMemo(field));
      found = memo_kinds.end() - 1;
    }
    const Memo& memo = memos_[static_cast<size_t>(found - memo_kinds.begin())];
    numbers_.push_back({&field, field.offset, memo.known.get(), memo.whole_from, memo.whole_count});
  }
  std::sort(numbers_.begin(), numbers_.end(),
            [](const Number& a, const Number& b) { return a.offset < b.offset; });
  // Runs of numbers of one type and width side by side, each covered by blocks of four; the
  // last block of a run may overlap the one before it.
  auto same_run = [this](size_t i) {
    return numbers_[i].known == numbers_[i - 1].known &&
           numbers_[i].offset == numbers_[i - 1].offset + 2;
  };
  constexpr uint64_t kLanes = 0x0001000100010001u;
  const bool little_endian = std::endian::native == std::endian::little;
  for (size_t start = 0; start < numbers_.size();) {
    size_t end = start + 1;
    while (end < numbers_.size() && same_run(end)) {
      ++end;
    }
    if (!little_endian || end - start < 4 || numbers_[start].whole_count < 2) {
      for (size_t i = start; i < end; ++i) {
        singles_.push_back(i);
      }
    } else {
      const uint32_t count = std::min<uint32_t>(numbers_[start].whole_count, 1u << 15);
      const uint64_t inside = (uint64_t{1} << (std::bit_width(count) - 1)) - 1;
      for (size_t i = start; i < end; i += 4) {
        const size_t first = std::min(i, end - 4);
        blocks_.push_back({numbers_[first].offset, numbers_[first].whole_from * kLanes,
                           (0xFFFF & ~inside) * kLanes, first});
      }
    }
    start = end;
  }
}

PageLossScanner::Memo PageLossScanner::MakeMemo(const FieldSpec& field) {
  Memo memo;
  memo.known = std::make_unique<uint8_t[]>(size_t{1} << 16);
  std::fill_n(memo.known.get(), size_t{1} << 16, kNotYetKnown);
  // The values next to 0 that the rule finds shown whole, as far as it is asked: a record
  // whose numbers all lie among them needs no look into the table.
  std::vector<uint8_t> record(field.offset + 2);
  auto whole = [&](int value) {
    const auto bits = static_cast<uint16_t>(value);
    record[field.offset] = static_cast<uint8_t>(bits & 0xFF);
    record[field.offset + 1] = static_cast<uint8_t>(bits >> 8);
    const bool shown_whole = !LossOnPage(field, record).cut;
    memo.known[bits] = shown_whole ? kWhole : kCut;
    return shown_whole;
  };
  constexpr int kAsked = 2048;
  int high = 0;
  while (high < kAsked && whole(high)) {
    ++high;
  }
  int low = 0;
  while (high > 0 && low > -kAsked && whole(low - 1)) {
    --low;
  }
  memo.whole_from = static_cast<uint16_t>(low);
  memo.whole_count = static_cast<uint32_t>(high - low);
  return memo;
}

bool PageLossScanner::Cut(const Number& number, std::span<const uint8_t> record) {
  const auto value =
      static_cast<uint16_t>(record[number.offset] | (record[number.offset + 1] << 8));
  if (static_cast<uint16_t>(value - number.whole_from) < number.whole_count) {
    return false;
  }
  uint8_t& known = number.known[value];
  if (known == kNotYetKnown) {
    known = LossOnPage(*number.field, record).cut ? kCut : kWhole;
  }
  return known == kCut;
}

PageLoss PageLossScanner::Of(std::span<const uint8_t> record) {
  PageLoss loss;
  for (const FieldSpec* field : others_) {
    loss |= LossOnPage(*field, record);
  }
  constexpr uint64_t kHigh = 0x8000800080008000u;
  for (const Block& block : blocks_) {
    uint64_t lanes;
    std::memcpy(&lanes, record.data() + block.offset, sizeof lanes);
    // Each lane less whole_from, no borrow crossing into the next lane.
    const uint64_t apart =
        ((lanes | kHigh) - (block.from & ~kHigh)) ^ ((lanes ^ ~block.from) & kHigh);
    if ((apart & block.outside) != 0) {
      for (size_t k = 0; k < 4; ++k) {
        loss.cut = loss.cut || Cut(numbers_[block.first + k], record);
      }
    }
  }
  for (size_t i : singles_) {
    loss.cut = loss.cut || Cut(numbers_[i], record);
  }
  return loss;
}

}  // namespace kvmaint
