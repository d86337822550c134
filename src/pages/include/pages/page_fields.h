#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pages/exchange_page.h"

namespace kvmaint {

// How a field's value is held in its record and written on the page.
enum class FieldType {
  kNumber,     // 16-bit, FormatTrimmedNumber
  kTwoDigits,  // 16-bit, FormatTwoDigits
  kFlag,       // 16-bit, FormatFlag
  kName,       // 30 characters, all of them shown; upper-cased on the way in
  kDate,       // 10 characters, shown trimmed; taken as typed
  kScore,      // 64-bit count of ten-thousandths, FormatScore
};

// One bracketed field of a page, and where its value lies in the page's record bytes: the user
// record, the champion record, or the ten top-ten entries side by side (TopTenList).
struct FieldSpec {
  std::string label;  // as the console names it: "MONTHLY WINS", "DAY 03 HANDS PLAYED", "2ND SCORE"
  PageField place;
  FieldType type;
  size_t offset;
};

// Every field of a page kind but the user page's record number, in page order.
const std::vector<FieldSpec>& PageFields(PageKind kind);

// The field's value as stored in the record.
std::span<const uint8_t> ValueBytes(const FieldSpec& field, std::span<const uint8_t> record);
// The text EXPORT makes of the stored value, before it is cut to the field. A CR, LF or Ctrl-Z
// of a stored text becomes a blank: on the page it would end the line, or the file.
std::string ExportText(const FieldSpec& field, std::span<const uint8_t> record);
// The field's columns as EXPORT leaves them: that text, cut to the field and blank-padded.
std::string PageText(const FieldSpec& field, std::span<const uint8_t> record);
// Whether a stored text holds a CR, LF or Ctrl-Z byte.
bool HoldsLineBreakBytes(const FieldSpec& field, std::span<const uint8_t> record);
// The stored value as the console tells it: the number, or the text in quotes without its
// trailing blanks and NULs.
std::string ToldValue(const FieldSpec& field, std::span<const uint8_t> record);
// The stored value itself, for a change whose two told values read the same (a flag of 1 and
// one of -1 are both T): the number as stored (a score in ten-thousandths), or the whole text in
// quotes with its control bytes, blanks at the end included, as \xNN.
std::string StoredValue(const FieldSpec& field, std::span<const uint8_t> record);

// Why a page cannot show a stored value as it is. EXPORT's notes and CHECK's findings both go by
// this one rule, so that the two never disagree.
struct PageLoss {
  bool line_breaks = false;  // a text holding CR, LF or Ctrl-Z, which the page shows as blanks
  bool cut = false;          // EXPORT's text of the value is wider than its field
  explicit operator bool() const { return line_breaks || cut; }
  PageLoss& operator|=(const PageLoss& other) {
    line_breaks = line_breaks || other.line_breaks;
    cut = cut || other.cut;
    return *this;
  }
};
PageLoss LossOnPage(const FieldSpec& field, std::span<const uint8_t> record);

// LossOnPage over every field of a page kind that lies within the first `stored_length` bytes,
// for many records one after another: CHECK asks it of every record of the user file. A
// number's text grows with its distance from 0, so the values of one type and width that are
// shown whole are one run around 0: the rule is asked for its ends once, and each number is
// then one comparison with them.
class PageLossScanner {
 public:
  explicit PageLossScanner(PageKind kind, size_t stored_length = SIZE_MAX);
  PageLoss Of(std::span<const uint8_t> record) const;

 private:
  // A 16-bit number shown whole from `whole_from` (as 16 bits) for `whole_count` values on.
  struct Number {
    size_t offset;
    uint16_t whole_from = 0;
    uint32_t whole_count = 0;
  };
  static Number FindWholeRun(const FieldSpec& field);

  std::vector<Number> numbers_;
  std::vector<const FieldSpec*> others_;  // texts and scores, asked of the rule
};

}  // namespace kvmaint
