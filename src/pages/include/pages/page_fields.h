#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
// for many records one after another: a number's text, which depends on nothing but the
// number, is made once for each value met rather than once for each record.
class PageLossScanner {
 public:
  explicit PageLossScanner(PageKind kind, size_t stored_length = SIZE_MAX);
  PageLoss Of(std::span<const uint8_t> record);

 private:
  static constexpr uint8_t kWhole = 0;
  static constexpr uint8_t kCut = 1;
  static constexpr uint8_t kNotYetKnown = 0x80;
  // What the rule said of each 16-bit value, for one type and width.
  struct Memo {
    std::unique_ptr<uint8_t[]> known;  // kWhole, kCut or kNotYetKnown, by the stored bits
    uint16_t whole_from = 0;           // the values whole_from, whole_from + 1, ... (in 16
    uint32_t whole_count = 0;          // bits) are known to be shown whole
  };
  struct Number {
    const FieldSpec* field;
    size_t offset;
    uint8_t* known;
    uint16_t whole_from;
    uint32_t whole_count;
  };
  // Four numbers side by side in the record, of one type and width: one 64-bit test tells
  // whether all four lie among the values known to be shown whole.
  struct Block {
    size_t offset;     // of the first
    uint64_t from;     // whole_from in each 16-bit lane
    uint64_t outside;  // the bits a lane holds only for a value not known to be whole
    size_t first;      // in numbers_
  };
  static Memo MakeMemo(const FieldSpec& field);
  static bool Cut(const Number& number, std::span<const uint8_t> record);

  std::vector<const FieldSpec*> others_;
  std::vector<Number> numbers_;  // by offset
  std::vector<Block> blocks_;
  std::vector<size_t> singles_;  // the numbers in no block
  std::vector<Memo> memos_;      // one for each type and width
};

}  // namespace kvmaint
