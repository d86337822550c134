#pragma once

#include <array>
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
// for many records one after another. A number's text grows with its distance from 0, so the
// values of one type and width that are shown whole are one run around 0: the rule is asked
// for its ends once, and a record whose numbers and texts all lie among the values shown whole
// is told so by a few vector tests.
class PageLossScanner {
 public:
  explicit PageLossScanner(PageKind kind, size_t stored_length = SIZE_MAX);
  PageLoss Of(std::span<const uint8_t> record) const;
  // Whether Of finds nothing in any of `count` records of `record_length` bytes lying one after
  // another: the vector tests of a whole run of a scan at once, on the lowest and highest value
  // of each number over the run and the line ends of its texts. Where it is false, Of tells
  // which records lose what.
  bool NoneLose(const uint8_t* records, size_t count, size_t record_length) const;

 private:
  // The values whole_from, whole_from + 1, ... (in 16 bits) that the rule shows whole.
  struct WholeRun {
    uint16_t whole_from = 0;
    uint32_t whole_count = 0;
  };
  struct Number {
    size_t offset;
    WholeRun run;
  };
  // Eight 16-bit lanes of the record that one vector test checks: a lane's value is shown whole
  // when it lies from `low` to `high`, as signed numbers, for a run of whole values goes
  // around 0. A lane that holds no number always is.
  struct Lanes {
    size_t offset;
    std::array<int16_t, 8> low;
    std::array<int16_t, 8> high;
  };
  // Sixteen bytes of the record, and which of them belong to a text, whose CR, LF or Ctrl-Z
  // bytes are line ends.
  struct TextBytes {
    size_t offset;
    std::array<uint8_t, 16> mask;
  };
  static WholeRun FindWholeRun(const FieldSpec& field);
  static bool Cut(const Number& number, std::span<const uint8_t> record);
  void MakeLanes();
  void MakeTextBytes();
  // Whether every lane, and every text byte, of `count` records one after another holds a
  // value shown whole, and no line end.
  bool LanesHold(const uint8_t* records, size_t count, size_t record_length) const;
  bool TextsHold(const uint8_t* records, size_t count, size_t record_length) const;
  // What the vector tests found, and what the rule finds in the other fields (and in the texts,
  // where asked).
  [[gnu::noinline]] PageLoss AskTheRule(std::span<const uint8_t> record, bool ask_texts,
                                        PageLoss vectors) const;

  std::vector<const FieldSpec*> texts_;   // names and dates never wider than their fields
  std::vector<const FieldSpec*> others_;  // the rest but the 16-bit numbers
  std::vector<Number> numbers_;           // by offset
  std::vector<Lanes> lanes_;
  std::vector<size_t> singles_;  // the numbers no lane can test
  std::vector<TextBytes> text_bytes_;
};

}  // namespace kvmaint
