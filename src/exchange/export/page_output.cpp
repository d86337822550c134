/*
 * Builds export pages in memory and writes them out as text. A template is laid down first,
 * because setting a line replaces the whole of it; the record's values then go over it field by
 * field. The notes walk the same field table and use the same ExportText as the page, so they
 * describe the values the page was given. Writing takes the finished lines from the session's
 * page, so that page must be filled before WriteExchangeFile runs.
 */
#include "exchange/export/page_output.h"

#include "app/console_ops.h"
#include "data/data_files.h"
#include "data/records.h"
#include "exchange/export/export_texts.h"
#include "exchange/field_text.h"
#include "exchange/page_fields.h"

namespace kvmaint {

void FillPageTemplate(ExchangePage& page, std::span<const std::string_view> head,
                      std::span<const int> dash_lines) {
  int line = 1;
  for (std::string_view text : head) {
    page.SetPageLine(line++, text);
  }
  // These go in after the head, so a line number that occurs in both ends up as dashes.
  for (int dash : dash_lines) {
    page.SetPageLine(dash, kDashLine);
  }
}

void FillDayRows(ExchangePage& page, std::string_view first_day_row, int number_column,
                 int line_offset) {
  for (int day = 1; day <= kDays; ++day) {
    std::string row(first_day_row);
    // Columns count from 1 and string positions from 0. Exactly two characters are replaced, "07"
    // for day 7, so nothing to the right of the number shifts.
    row.replace(static_cast<size_t>(number_column - 1), 2,
                FormatTwoDigits(static_cast<int16_t>(day)));
    page.SetPageLine(day + line_offset, row);
  }
}

void PutPageFields(ExchangePage& page, PageKind kind, std::span<const uint8_t> record) {
  for (const FieldSpec& field : PageFields(kind)) {
    page.PutPageField(field.place, ExportText(field, record));
  }
}

std::vector<std::string> PageNotes(PageKind kind, std::span<const uint8_t> record,
                                   const std::string& record_name, size_t stored_length) {
  using namespace export_texts;
  std::vector<std::string> notes;
  for (const FieldSpec& field : PageFields(kind)) {
    // The field's first byte decides: with 40 bytes stored, a field at offset 39 is looked at and
    // one at offset 40 is skipped.
    if (field.offset >= stored_length) {
      continue;
    }
    const std::string where = field.label + std::string(kOf) + record_name;
    if (HoldsLineBreakBytes(field, record)) {
      notes.push_back(where + std::string(kLineBreaks));
    }
    const std::string text = ExportText(field, record);
    // The note quotes the value in full and as cut: at width 5, "123456" is quoted beside "12345".
    if (text.size() > static_cast<size_t>(field.place.width)) {
      notes.push_back(where + std::string(kHolds) + text + std::string(kShownCutAs) +
                      text.substr(0, static_cast<size_t>(field.place.width)) + std::string(kKept));
    }
  }
  return notes;
}

void TellPageNotes(Console& console, const std::vector<std::string>& notes) {
  if (notes.empty()) {
    return;
  }
  WriteLine(console);
  for (const std::string& note : notes) {
    WriteLine(console, note);
  }
}

void WriteExchangeFile(Session& session, int lines) {
  ExchangeFileWriter writer(session.fs, kExchangeFile, session.holds_folder_lock);
  for (int line = 1; line <= lines; ++line) {
    writer.WritePageLine(session.page, line);
  }
  // Reached only once the loop has written the last line, so an exception on the way leaves the
  // file uncommitted.
  writer.Commit();
}

}  // namespace kvmaint
