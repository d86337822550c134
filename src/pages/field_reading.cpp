/*
 * Turns the fields of a page into the bytes of a record. Read chooses the conversion by the
 * field's type and stores the result at the field's offset, numbers with the low byte first. A
 * number out of range is stored as 0 and remembered as a misfit, so the misfits must be checked
 * before the record is kept.
 */
#include "pages/field_reading.h"

#include <algorithm>

#include "data/text_rules.h"
#include "pages/field_parse.h"
#include "pages/field_text.h"

namespace kvmaint {

std::string_view FieldReader::Text(int line, int column, int width) const {
  return page_.ReadPageField(line, column, width);
}

std::string FieldReader::UpperText(int line, int column, int width) const {
  return UpperCase(Text(line, column, width));
}

int16_t FieldReader::Int16(int line, int column, int width) {
  std::string_view text = Text(line, column, width);
  // Halves round to even, so "2.5" gives 2, while "32767.5" rounds to 32768 and is a misfit. A
  // blank field parses as 0 and fits.
  std::optional<int16_t> value = RoundToInt16(ParseNumber(text));
  if (!value) {
    Remember(line, text);
    return 0;
  }
  return *value;
}

int64_t FieldReader::Score(int line, int column, int width) {
  std::string_view text = Text(line, column, width);
  // Scores are kept in ten-thousandths: "12.5" becomes 125000.
  std::optional<int64_t> value = RoundToScore(ParseNumber(text));
  if (!value) {
    Remember(line, text);
    return 0;
  }
  return *value;
}

int16_t FieldReader::Flag(int line, int column) const {
  // "T" or "t" gives -1 and anything else 0, so a flag is never a misfit.
  return ParseFlag(Text(line, column, 1));
}

void FieldReader::Read(const FieldSpec& field, std::span<uint8_t> record) {
  const PageField& at = field.place;
  uint8_t* out = record.data() + field.offset;
  // Shifting fixes the byte order whatever the machine's own: 258 is stored as 02 01.
  auto put16 = [out](int16_t value) {
    const auto bits = static_cast<uint16_t>(value);
    out[0] = static_cast<uint8_t>(bits & 0xFF);
    out[1] = static_cast<uint8_t>(bits >> 8);
  };
  // Copies just the characters read, with no padding or end mark, so the record needs room for the
  // field's full width.
  auto put_text = [out](std::string_view text) { std::copy(text.begin(), text.end(), out); };
  switch (field.type) {
    case FieldType::kNumber:
    case FieldType::kTwoDigits:
      put16(Int16(at.line, at.column, at.width));
      return;
    case FieldType::kFlag:
      put16(Flag(at.line, at.column));
      return;
    case FieldType::kName:
      put_text(UpperText(at.line, at.column, at.width));
      return;
    case FieldType::kDate:
      put_text(Text(at.line, at.column, at.width));
      return;
    case FieldType::kScore: {
      const auto bits = static_cast<uint64_t>(Score(at.line, at.column, at.width));
      // The low byte goes first here too: 125000 is stored as 48 E8 01 and five zero bytes.
      for (size_t i = 0; i < 8; ++i) {
        out[i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFF);
      }
      return;
    }
  }
}

void FieldReader::Remember(int line, std::string_view text) {
  misfits_.push_back({line, std::string(TrimBlanksAndNuls(text))});
}

}  // namespace kvmaint
