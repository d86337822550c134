/*
 * Builds one field table per page kind, tying each bracket's place on the page to a byte offset in
 * the stored record, and turns the bytes found there into page text, console text or a verdict
 * that the page would lose something. The value functions reach the bytes through ValueBytes, and
 * the field's type picks the decoding and the formatter. LossOnPage measures the text that
 * ExportText would give against the field's width. PageLossScanner puts that same question ahead
 * of time for 16-bit numbers, keeps the answers as ranges, and leaves texts and scores to
 * LossOnPage for each record.
 */
#include "pages/page_fields.h"

#include <algorithm>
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
  // The four fields of a day are pushed in column order (19, 34, 51, 66), day after day, which
  // keeps the table in page order.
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
    // The daily values lie in three separate arrays, so one index is scaled by each array's own
    // element size: 2 bytes for the numbers, 30 for the names.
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
    // Entries follow one another without gaps, so rank 3 starts at 2 * kSize.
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

// Bytes in the record, not columns on the page: a score takes 8 bytes but has 10 columns. The
// default serves the 16-bit types, so a new type of another size needs its own case.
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

// Low byte first, then reinterpreted as signed: FE FF gives 0xFFFE, which is -2.
int16_t Int16Of(std::span<const uint8_t> bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

int64_t Int64Of(std::span<const uint8_t> bytes) {
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i) {
    // Widened before the shift, because a byte would otherwise be promoted to int, too narrow for
    // shifts of 32 and more.
    bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  }
  return static_cast<int64_t>(bits);
}

// A view into the record, not a copy, so it must not outlive the record's bytes.
std::string_view TextOf(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool IsLineBreakByte(char c) {
  return c == '\r' || c == '\n' || c == kCtrlZ;
}

// Replaces byte for byte, so the length stays the same; ExportTextLength relies on this.
std::string WithoutLineBreaks(std::string_view text) {
  std::string safe(text);
  std::replace_if(safe.begin(), safe.end(), IsLineBreakByte, ' ');
  return safe;
}

}  // namespace

// The first call builds all three tables, whatever the kind. They then live unchanged until the
// program ends, which lets PageLossScanner keep pointers to their elements.
const std::vector<FieldSpec>& PageFields(PageKind kind) {
  static const std::vector<FieldSpec> user = UserFields();
  static const std::vector<FieldSpec> champion = ChampionFields();
  static const std::vector<FieldSpec> top_ten = TopTenFields();
  return OfKind(kind, user, champion, top_ten);
}

// The record must reach to the end of the value, offset plus ValueSize.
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
  // Cuts or pads as needed: in a field two columns wide 123 becomes "12", and a one-character text
  // gains a blank.
  text.resize(static_cast<size_t>(field.place.width), ' ');
  return text;
}

bool HoldsLineBreakBytes(const FieldSpec& field, std::span<const uint8_t> record) {
  // Numbers are left out because their raw bytes may equal these codes: a stored 13 has the byte
  // of a CR, yet its text is just digits.
  if (field.type != FieldType::kName && field.type != FieldType::kDate) {
    return false;
  }
  for (char c : TextOf(ValueBytes(field, record))) {
    if (IsLineBreakByte(c)) {
      return true;
    }
  }
  return false;
}

std::string ToldValue(const FieldSpec& field, std::span<const uint8_t> record) {
  if (field.type == FieldType::kName || field.type == FieldType::kDate) {
    std::string_view text = TextOf(ValueBytes(field, record));
    // The length is given because the NUL would otherwise end the set after the blank.
    const size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    std::string told(1, '"');
    // A text of nothing but blanks and NULs finds no last character and is told as an empty pair
    // of quotes.
    told.append(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
    told.push_back('"');
    return told;
  }
  // Told without the page's leading zero: 7 rather than "07", -5 rather than "0-5".
  if (field.type == FieldType::kTwoDigits) {
    return FormatTrimmedNumber(Int16Of(ValueBytes(field, record)));
  }
  return ExportText(field, record);
}

std::string StoredValue(const FieldSpec& field, std::span<const uint8_t> record) {
  const std::span<const uint8_t> value = ValueBytes(field, record);
  switch (field.type) {
    case FieldType::kName:
    case FieldType::kDate: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string text(1, '"');
      for (const uint8_t byte : value) {
        // The backslash is escaped too, so that a \x in the result always starts an escape and
        // different texts never read alike. Bytes from 0x80 on pass through as they are.
        if (byte < 0x20 || byte == 0x7F || byte == '\\') {
          text += "\\x";
          text += kHex[byte >> 4];
          text += kHex[byte & 0x0F];
        } else {
          text += static_cast<char>(byte);
        }
      }
      return text + '"';
    }
    case FieldType::kScore:
      return std::to_string(Int64Of(value));
    default:
      return FormatTrimmedNumber(Int16Of(value));
  }
}

namespace {

bool IsSixteenBits(FieldType type) {
  return type == FieldType::kNumber || type == FieldType::kTwoDigits || type == FieldType::kFlag;
}

// The length of ExportText, without making the text where that is cheap.
size_t ExportTextLength(const FieldSpec& field, std::span<const uint8_t> record) {
  // Must agree with ExportText: a name is exported untrimmed, hence its full 30 bytes, and a date
  // is trimmed the same way as there.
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
  // The run of a type and width, once: a user page has 124 numbers of four kinds.
  std::vector<std::pair<std::pair<FieldType, int>, Number>> runs;
  for (const FieldSpec& field : PageFields(kind)) {
    if (field.offset >= stored_length) {
      continue;
    }
    if (!IsSixteenBits(field.type)) {
      others_.push_back(&field);
      continue;
    }
    // Type and width alone decide which values fit, so fields sharing both share one run, and just
    // the offset is set for each field.
    const std::pair<FieldType, int> kind_of_number{field.type, field.place.width};
    auto found = std::find_if(runs.begin(), runs.end(),
                              [&](const auto& known) { return known.first == kind_of_number; });
    if (found == runs.end()) {
      runs.emplace_back(kind_of_number, FindWholeRun(field));
      // The insertion may move the vector's elements, so the iterator is taken anew.
      found = runs.end() - 1;
    }
    Number number = found->second;
    number.offset = field.offset;
    // A count of 65536 covers all 16-bit values, as for a plain number in 7 columns, where even
    // "-32768" fits. Such a field can never be cut and needs no check per record.
    if (number.whole_count <= UINT16_MAX) {  // else every value is shown whole
      numbers_.push_back(number);
    }
  }
}

// Tries values in a scratch record just long enough for this field and asks LossOnPage about each.
// A plain number in 2 columns is whole from -9 to 99, which gives whole_from 65527 (-9 as 16 bits)
// and whole_count 109.
PageLossScanner::Number PageLossScanner::FindWholeRun(const FieldSpec& field) {
  std::vector<uint8_t> record(field.offset + 2);
  auto whole = [&](int value) {
    const auto bits = static_cast<uint16_t>(value);
    record[field.offset] = static_cast<uint8_t>(bits & 0xFF);
    record[field.offset + 1] = static_cast<uint8_t>(bits >> 8);
    return !LossOnPage(field, record).cut;
  };
  Number number{field.offset};
  // With 0 itself cut there is no run; the count stays 0 and Of reports every value as cut.
  if (!whole(0)) {
    return number;
  }
  // Each end by halving: a few questions where asking every value would take thousands.
  int whole_below = 0;
  // One past the largest value, taken as cut without being tried. The loop keeps one side known
  // whole and the other cut until they are neighbours.
  int cut_above = INT16_MAX + 1;
  while (cut_above - whole_below > 1) {
    const int middle = (whole_below + cut_above) / 2;
    (whole(middle) ? whole_below : cut_above) = middle;
  }
  int whole_above = 0;
  // Likewise one below the smallest value. Division rounds toward zero, yet with a gap above 1 the
  // middle still falls strictly between the ends, so the loop finishes.
  int cut_below = INT16_MIN - 1;
  while (whole_above - cut_below > 1) {
    const int middle = (whole_above + cut_below) / 2;
    (whole(middle) ? whole_above : cut_below) = middle;
  }
  number.whole_from = static_cast<uint16_t>(whole_above);
  number.whole_count = static_cast<uint32_t>(cut_above - whole_above);
  return number;
}

// Runs through all fields without stopping at the first loss, since a later text may still add
// line_breaks to a cut already found.
PageLoss PageLossScanner::Of(std::span<const uint8_t> record) const {
  PageLoss loss;
  for (const Number& number : numbers_) {
    // Little-endian, whatever the host.
    const auto value =
        static_cast<uint16_t>(record[number.offset] | (record[number.offset + 1] << 8));
    // The difference wraps at 16 bits, so one comparison checks both ends. With the run -9 to 99,
    // the value 99 gives 108, below 109 and whole; 100 gives 109 and -10 gives 65535, both cut.
    // Without the cast the difference would be an int and could be negative.
    if (static_cast<uint16_t>(value - number.whole_from) >= number.whole_count) {
      loss.cut = true;
    }
  }
  for (const FieldSpec* field : others_) {
    loss |= LossOnPage(*field, record);
  }
  return loss;
}

}  // namespace kvmaint
