/*
 * Reads page fields as text, numbers and flags for the import routines. A number that does not fit
 * its field reads as 0 and is remembered with its line, so one pass over the page collects every
 * misfit. The caller has to check for misfits before it uses the values, and TellMisfits then
 * lists them together.
 */
#include "exchange/import/field_reading.h"

#include "app/console_ops.h"
#include "exchange/field_parse.h"
#include "exchange/field_text.h"

namespace kvmaint {

std::string_view FieldReader::Text(int line, int column, int width) const {
  return page_.ReadPageField(line, column, width);
}

std::string FieldReader::UpperText(int line, int column, int width) const {
  return UpperCase(Text(line, column, width));
}

int16_t FieldReader::Int16(int line, int column, int width) {
  std::string_view text = Text(line, column, width);
  std::optional<int16_t> value = RoundToInt16(ParseNumber(text));
  if (!value) {
    Remember(line, text);
    // Only a placeholder: the remembered misfit is what tells it from a field that really reads 0.
    return 0;
  }
  return *value;
}

int64_t FieldReader::Score(int line, int column, int width) {
  std::string_view text = Text(line, column, width);
  std::optional<int64_t> value = RoundToScore(ParseNumber(text));
  if (!value) {
    Remember(line, text);
    return 0;
  }
  return *value;
}

int16_t FieldReader::Flag(int line, int column) const {
  return ParseFlag(Text(line, column, 1));
}

void FieldReader::Remember(int line, std::string_view text) {
  // Text is a view into the page, so the misfit keeps its own trimmed copy.
  misfits_.push_back({line, std::string(TrimBlanksAndNuls(text))});
}

void FieldReader::TellMisfits(Console& console) const {
  WriteLine(console);
  for (const Misfit& misfit : misfits_) {
    WriteLine(console, "Page Line " + std::to_string(misfit.line) + ": \"" +
                           Shown(console, misfit.text) + "\" Is Out Of Range For Its Field.");
  }
  Tell(console, kUpdateAborted);
}

}  // namespace kvmaint
