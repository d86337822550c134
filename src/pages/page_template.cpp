/*
 * Fills a page in layers: fixed lines, rows numbered by day, and the field texts of a record.
 */
#include "pages/page_template.h"

#include <string>

#include "data/records.h"
#include "pages/field_text.h"
#include "pages/page_fields.h"

namespace kvmaint {

void FillPageTemplate(ExchangePage& page, std::span<const std::string_view> head,
                      std::span<const int> dash_lines) {
  int line = 1;
  for (std::string_view text : head) {
    page.SetPageLine(line++, text);
  }
  for (int dash : dash_lines) {
    page.SetPageLine(dash, kDashLine);
  }
}

void FillDayRows(ExchangePage& page, std::string_view first_day_row, int number_column,
                 int line_offset) {
  for (int day = 1; day <= kDays; ++day) {
    std::string row(first_day_row);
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

}  // namespace kvmaint
