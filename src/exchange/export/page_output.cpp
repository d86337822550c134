#include "exchange/export/page_output.h"

#include "data/data_files.h"
#include "data/records.h"
#include "exchange/field_text.h"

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

void WriteExchangeFile(Session& session, int lines) {
  ExchangeFileWriter writer(session.fs, kExchangeFile, session.holds_folder_lock);
  for (int line = 1; line <= lines; ++line) {
    writer.WritePageLine(session.page, line);
  }
  writer.Commit();
}

}  // namespace kvmaint
