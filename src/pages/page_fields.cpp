/*
 * Ties each bracketed field of the three page kinds to its bytes in a record, and turns those
 * bytes into page text, console text and a verdict on what the page would lose. A value goes from
 * ValueBytes through ExportText to PageText, and LossOnPage measures that same text against the
 * field's width. PageLossScanner reaches the same verdict for many records: its constructor asks
 * LossOnPage which 16-bit values fit and packs the answers, with the places of the texts, into
 * 16-byte vector tests. Of runs those tests and asks the rule about fields they cannot cover;
 * NoneLose answers false when there are such fields.
 */
#include "pages/page_fields.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "data/byte_vectors.h"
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
  // A day's four fields go in together, left to right, because the table runs in page order and
  // not in the order of the record's offsets.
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
    // The record keeps the days' record numbers, names and scores in three separate arrays, so one
    // index is scaled by 2, 30 and 2 bytes.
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
    // The page's labels are padded on the left to line up; the console's name wants "1ST" without
    // the blanks.
    const std::string label(TrimBlanksAndNuls(kRankLabels[rank - 1]));
    const int line = rank + kRankLineOffset;
    // Offsets count from the first of the ten entries, so rank 3 starts two whole entries in.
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

// Size in record bytes, not page columns. The default covers the three types held in 16 bits; a
// new type of another size needs its own case, or ValueBytes would cut it to two bytes.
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

// The low byte comes first: FF FF gives -1, and F7 FF gives -9.
int16_t Int16Of(std::span<const uint8_t> bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

// Low byte first, gathered in an unsigned word so that the top byte is not shifted into a sign
// bit.
int64_t Int64Of(std::span<const uint8_t> bytes) {
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i) {
    bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  }
  return static_cast<int64_t>(bits);
}

// A view into the record itself, valid only as long as the record's bytes are.
std::string_view TextOf(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool IsLineBreakByte(char c) {
  return c == '\r' || c == '\n' || c == kCtrlZ;
}

// Each byte is replaced by one blank, so the length stays the same. ExportTextLength counts on
// that when it measures a text without making this copy.
std::string WithoutLineBreaks(std::string_view text) {
  std::string safe(text);
  std::replace_if(safe.begin(), safe.end(), IsLineBreakByte, ' ');
  return safe;
}

}  // namespace

// The first call builds all three tables, whatever the kind, and they are not changed afterwards.
// PageLossScanner keeps pointers to their elements, so they must stay in place.
const std::vector<FieldSpec>& PageFields(PageKind kind) {
  static const std::vector<FieldSpec> user = UserFields();
  static const std::vector<FieldSpec> champion = ChampionFields();
  static const std::vector<FieldSpec> top_ten = TopTenFields();
  return OfKind(kind, user, champion, top_ten);
}

// The record must reach to the end of the field; subspan does not check it.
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
  // Reached only by a value outside the enum, since each named type returns above.
  return {};
}

std::string PageText(const FieldSpec& field, std::span<const uint8_t> record) {
  std::string text = ExportText(field, record);
  // Cuts and pads in one step: in a two-column field 123 becomes "12", and in a seven-column one 5
  // becomes "5" and six blanks.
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
    // Copied rather than read through a pointer, since a text may start at any address.
    std::memcpy(&word, text.data() + i, sizeof word);
    // Leaves a byte's top bit set when the byte is below 0x20: 0x0D - 0x20 wraps to 0xED, while
    // 'A' gives 0x21. ~word drops bytes from 0x80 up. A borrow out of a low byte can mark its
    // neighbour too, but only when a low byte is there, so zero reliably means none.
    below_blank |= (word - 0x20 * kOnes) & ~word & (0x80 * kOnes);
  }
  // The tail that fills no whole word: six bytes of a name, two of a date.
  for (; i < text.size(); ++i) {
    below_blank |= static_cast<unsigned char>(text[i]) < 0x20 ? 1u : 0u;
  }
  // The quick test also catches NULs and other control bytes, so the exact search still has to
  // decide.
  return below_blank != 0 && std::any_of(text.begin(), text.end(), IsLineBreakByte);
}

std::string ToldValue(const FieldSpec& field, std::span<const uint8_t> record) {
  if (field.type == FieldType::kName || field.type == FieldType::kDate) {
    std::string_view text = TextOf(ValueBytes(field, record));
    // The length 2 is given because a plain literal would end at its NUL. When nothing but blanks
    // and NULs is stored, the result is an empty pair of quotes.
    const size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    std::string told(1, '"');
    told.append(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
    told.push_back('"');
    return told;
  }
  // The page's leading zero is left out here: -5 is told as "-5", not as "0-5".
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
  // Must agree with ExportText's length for each type, as LossOnPage judges a cut by it. A name
  // counts all 30 characters, trailing blanks and NULs included.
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

// A text that exactly fills its field is not cut: in two columns 99 is whole, while 100 is cut,
// and so is a two-digit -5, whose text is "0-5".
PageLoss LossOnPage(const FieldSpec& field, std::span<const uint8_t> record) {
  return {HoldsLineBreakBytes(field, record),
          ExportTextLength(field, record) > static_cast<size_t>(field.place.width)};
}

PageLossScanner::PageLossScanner(PageKind kind, size_t stored_length) {
  std::vector<std::pair<std::pair<FieldType, int>, WholeRun>> runs;  // by type and width
  for (const FieldSpec& field : PageFields(kind)) {
    if (field.offset >= stored_length) {
      continue;
    }
    if (!IsSixteenBits(field.type)) {
      const bool text = field.type == FieldType::kName || field.type == FieldType::kDate;
      // A text that cannot be cut can only lose line breaks, which the byte tests find. Top-ten
      // scores land in others_, because their 64-bit values have no vector test.
      const bool never_cut = ValueSize(field.type) <= static_cast<size_t>(field.place.width);
      (text && never_cut ? texts_ : others_).push_back(&field);
      continue;
    }
    // Whether a number is cut depends on its type and width alone, so fields that share both share
    // one run. Five such pairs serve the whole user page.
    const std::pair<FieldType, int> kind_of_number{field.type, field.place.width};
    auto found = std::find_if(runs.begin(), runs.end(),
                              [&](const auto& known) { return known.first == kind_of_number; });
    if (found == runs.end()) {
      runs.emplace_back(kind_of_number, FindWholeRun(field));
      // Taken again because emplace_back may have moved the elements and left the old iterator
      // dangling.
      found = runs.end() - 1;
    }
    numbers_.push_back({field.offset, found->second});
  }
  // Must come before MakeLanes, which stores indexes into numbers_ in singles_.
  std::sort(numbers_.begin(), numbers_.end(),
            [](const Number& a, const Number& b) { return a.offset < b.offset; });
  MakeLanes();
  MakeTextBytes();
}

namespace {

// The 16-byte steps that cover bytes [begin, end): each starts 16 on from the one before, but
// the last ends at `end`, overlapping the one before it rather than reaching past the record.
std::vector<size_t> VectorSteps(size_t begin, size_t end) {
  std::vector<size_t> steps;
  // No step fits into so short a range; the callers rule this case out first and test such fields
  // one by one.
  if (end - begin < 16) {
    return steps;
  }
  for (size_t at = begin; at < end; at += 16) {
    // For bytes 0 to 40 the steps are 0, 16 and 24: the last is pulled back from 32 so that it
    // ends at 40.
    steps.push_back(std::min(at, end - 16));
  }
  return steps;
}

}  // namespace

// Splits the numbers that can be cut between lanes_ and singles_, so that each is tested by one or
// the other.
void PageLossScanner::MakeLanes() {
  // A number every value of which is shown whole needs no test. Lanes start at even offsets,
  // so a number at an odd one, or one with no value known to be whole, is tested on its own.
  auto never_cut = [](const Number& number) { return number.run.whole_count > UINT16_MAX; };
  auto in_lanes = [&](const Number& number) {
    return number.offset % 2 == 0 && number.run.whole_count > 0 && !never_cut(number);
  };
  // The end of the last number in lanes. It is even, as those offsets are, so the pulled-back last
  // step starts at an even offset too and no number straddles two lanes.
  size_t end = 0;
  for (const Number& number : numbers_) {
    if (in_lanes(number)) {
      end = std::max(end, number.offset + 2);
    }
  }
  const bool lanes_fit = end >= 16;  // else too short for a step
  for (size_t i = 0; i < numbers_.size(); ++i) {
    if (!never_cut(numbers_[i]) && !(lanes_fit && in_lanes(numbers_[i]))) {
      singles_.push_back(i);
    }
  }
  if (!lanes_fit) {
    return;
  }
  for (size_t at : VectorSteps(0, end)) {
    Lanes lanes{at, {}, {}};
    lanes.low.fill(INT16_MIN);
    lanes.high.fill(INT16_MAX);
    bool any = false;
    for (const Number& number : numbers_) {
      // A number in the overlap of the last two steps gets a lane in both, which costs nothing and
      // changes no answer.
      if (in_lanes(number) && number.offset >= at && number.offset + 2 <= at + 16) {
        const size_t lane = (number.offset - at) / 2;
        // The run's start is read back as signed: for two columns it is -9 with a count of 109, so
        // the lane accepts -9 to 99.
        lanes.low[lane] = static_cast<int16_t>(number.run.whole_from);
        lanes.high[lane] = static_cast<int16_t>(static_cast<int16_t>(number.run.whole_from) +
                                                static_cast<int32_t>(number.run.whole_count) - 1);
        any = true;
      }
    }
    if (any) {
      lanes_.push_back(lanes);
    }
  }
}

// Marks text bytes singly, because a text may start or end in the middle of a step and run on into
// the next.
void PageLossScanner::MakeTextBytes() {
  size_t end = 0;
  for (const FieldSpec* field : texts_) {
    end = std::max(end, field->offset + ValueSize(field->type));
  }
  if (end < 16) {
    return;  // too short for a step: every text is tested on its own
  }
  for (size_t at : VectorSteps(0, end)) {
    TextBytes bytes{at, {}};
    bool any = false;
    for (const FieldSpec* field : texts_) {
      for (size_t i = field->offset; i < field->offset + ValueSize(field->type); ++i) {
        if (i >= at && i < at + 16) {
          bytes.mask[i - at] = 0xFF;
          any = true;
        }
      }
    }
    // Steps without a text byte are dropped, as their mask would reject every match.
    if (any) {
      text_bytes_.push_back(bytes);
    }
  }
}

// Tries values in a blank record just long enough for the field and lets LossOnPage judge them, so
// the vector tests follow the rule itself. Halving is right only while a text never gets shorter
// as its value moves away from 0.
PageLossScanner::WholeRun PageLossScanner::FindWholeRun(const FieldSpec& field) {
  std::vector<uint8_t> record(field.offset + 2);
  auto whole = [&](int value) {
    const auto bits = static_cast<uint16_t>(value);
    record[field.offset] = static_cast<uint8_t>(bits & 0xFF);
    record[field.offset + 1] = static_cast<uint8_t>(bits >> 8);
    return !LossOnPage(field, record).cut;
  };
  WholeRun run;
  // Leaves the count at 0, which sends the number to singles_, where Cut reports every value as
  // cut.
  if (!whole(0)) {
    return run;
  }
  // Each end by halving: a few questions where asking every value would take thousands.
  int whole_below = 0;
  // One past the largest value, so it is taken as cut without being asked. If all positive values
  // fit, whole_below ends at 32767.
  int cut_above = INT16_MAX + 1;
  while (cut_above - whole_below > 1) {
    const int middle = (whole_below + cut_above) / 2;
    (whole(middle) ? whole_below : cut_above) = middle;
  }
  int whole_above = 0;
  int cut_below = INT16_MIN - 1;
  while (whole_above - cut_below > 1) {
    const int middle = (whole_above + cut_below) / 2;
    (whole(middle) ? whole_above : cut_below) = middle;
  }
  // For a plain number in two columns the search ends with -9 whole and 100 cut: the start is
  // stored as 65527 and the count is 109.
  run.whole_from = static_cast<uint16_t>(whole_above);
  run.whole_count = static_cast<uint32_t>(cut_above - whole_above);
  return run;
}

bool PageLossScanner::Cut(const Number& number, std::span<const uint8_t> record) {
  const auto value =
      static_cast<uint16_t>(record[number.offset] | (record[number.offset + 1] << 8));
  // One unsigned comparison tests both ends. With start 65527 and count 109, the value 5 gives 14
  // and is whole, 100 gives 109 and is cut, and -10 wraps to 65535 and is cut.
  return static_cast<uint16_t>(value - number.run.whole_from) >= number.run.whole_count;
}

namespace {

// The vector tests for K lane sets or text byte sets together, in one pass over `count`
// records: the lowest and highest of each lane are kept in registers, and every record is read
// once for all K.
template <size_t K, typename Lanes>
bool LanesHoldOverRun(const Lanes* lanes, const uint8_t* records, size_t count,
                      size_t record_length) {
  I16x8 low[K];
  I16x8 high[K];
#pragma GCC unroll 4
  for (size_t k = 0; k < K; ++k) {
    // Starts from the first record, so count must be at least 1.
    low[k] = high[k] = LoadVector<I16x8>(records + lanes[k].offset);
  }
  for (size_t i = 1; i < count; ++i) {
    const uint8_t* record = records + i * record_length;
#pragma GCC unroll 4
    for (size_t k = 0; k < K; ++k) {
      const auto value = LoadVector<I16x8>(record + lanes[k].offset);
      low[k] = Lower(low[k], value);
      high[k] = Higher(high[k], value);
    }
  }
  I16x8 outside{};
#pragma GCC unroll 4
  for (size_t k = 0; k < K; ++k) {
    // Testing the two extremes is enough: if the lowest and the highest value lie within the
    // limits, so does every value between them. The limits themselves count as whole.
    outside |= (low[k] < LoadVector<I16x8>(lanes[k].low.data())) |
               (high[k] > LoadVector<I16x8>(lanes[k].high.data()));
  }
  return !AnySet(outside);
}

// A text byte is a line end exactly where it is a CR, an LF or a Ctrl-Z: the NULs and other
// control bytes that pad some stored names are not.
template <size_t K, typename TextBytes>
bool TextsHoldOverRun(const TextBytes* texts, const uint8_t* records, size_t count,
                      size_t record_length) {
  U8x16 masks[K];
#pragma GCC unroll 4
  for (size_t k = 0; k < K; ++k) {
    masks[k] = LoadVector<U8x16>(texts[k].mask.data());
  }
  U8x16 breaks{};
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = records + i * record_length;
#pragma GCC unroll 4
    for (size_t k = 0; k < K; ++k) {
      const auto value = LoadVector<U8x16>(record + texts[k].offset);
      // LF and Ctrl-Z differ in one bit only, so one comparison finds both.
      static_assert((kCtrlZ ^ '\n') == 0x10);
      // Clearing bit 0x10 turns Ctrl-Z (0x1A) into LF (0x0A). CR is compared with the unchanged
      // byte, so that 0x1D is not taken for it. The mask drops matches outside the texts, such as
      // a number whose low byte happens to be 13.
      breaks |= (Equal(value & EveryByte(0xEF), EveryByte('\n')) | Equal(value, EveryByte('\r'))) &
                masks[k];
    }
  }
  return !AnySet(breaks);
}

}  // namespace

// True when there are no lanes, so numbers in singles_ have to be asked about separately.
bool PageLossScanner::LanesHold(const uint8_t* records, size_t count, size_t record_length) const {
  // Four sets at a time, where there are as many, then one.
  size_t i = 0;
  for (; i + 4 <= lanes_.size(); i += 4) {
    if (!LanesHoldOverRun<4>(&lanes_[i], records, count, record_length)) {
      return false;
    }
  }
  for (; i < lanes_.size(); ++i) {
    if (!LanesHoldOverRun<1>(&lanes_[i], records, count, record_length)) {
      return false;
    }
  }
  return true;
}

// Also true when texts exist but are too short for a vector step; Of and NoneLose both check for
// that case themselves.
bool PageLossScanner::TextsHold(const uint8_t* records, size_t count, size_t record_length) const {
  size_t i = 0;
  for (; i + 4 <= text_bytes_.size(); i += 4) {
    if (!TextsHoldOverRun<4>(&text_bytes_[i], records, count, record_length)) {
      return false;
    }
  }
  for (; i < text_bytes_.size(); ++i) {
    if (!TextsHoldOverRun<1>(&text_bytes_[i], records, count, record_length)) {
      return false;
    }
  }
  return true;
}

PageLoss PageLossScanner::Of(std::span<const uint8_t> record) const {
  // Nearly every record is told by the vector tests alone; the rest asks the rule as well.
  // Texts too short for a vector step are asked of the rule.
  const bool ask_texts = text_bytes_.empty() && !texts_.empty();
  // The fields are line_breaks, then cut. The record is passed as a run of one, and must reach to
  // the end of the last field the scanner kept.
  const PageLoss vectors{!ask_texts && !TextsHold(record.data(), 1, record.size()),
                         !LanesHold(record.data(), 1, record.size())};
  if (!ask_texts && others_.empty() && singles_.empty()) {
    return vectors;
  }
  return AskTheRule(record, ask_texts, vectors);
}

bool PageLossScanner::NoneLose(const uint8_t* records, size_t count, size_t record_length) const {
  // False here means undecided, not that something is lost. A scanner that holds top-ten scores
  // always ends here, even for an empty run.
  if (!others_.empty() || !singles_.empty() || (text_bytes_.empty() && !texts_.empty())) {
    return false;  // fields that only the rule can tell
  }
  // An empty run loses nothing, and it must not reach LanesHold, which reads the first record
  // unasked.
  return count == 0 ||
         (LanesHold(records, count, record_length) && TextsHold(records, count, record_length));
}

// Starts from what the vector tests found and only adds to it, so a loss already seen is kept.
PageLoss PageLossScanner::AskTheRule(std::span<const uint8_t> record, bool ask_texts,
                                     PageLoss vectors) const {
  PageLoss loss = vectors;
  for (const FieldSpec* field : others_) {
    loss |= LossOnPage(*field, record);
  }
  if (ask_texts) {
    for (const FieldSpec* field : texts_) {
      // Only line breaks are asked about, since the fields in texts_ cannot be cut.
      loss.line_breaks = loss.line_breaks || HoldsLineBreakBytes(*field, record);
    }
  }
  for (size_t i : singles_) {
    loss.cut = loss.cut || Cut(numbers_[i], record);
  }
  return loss;
}

}  // namespace kvmaint
