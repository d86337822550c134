#pragma once

#include <span>
#include <string_view>

#include "app/session.h"

namespace kvmaint {

// Sets lines 1.. from the head texts, then the separator lines.
void FillPageTemplate(ExchangePage& page, std::span<const std::string_view> head,
                      std::span<const int> dash_lines);

// Sets the 31 day rows from the first day's row, the day's two digits at `number_column`, day d
// on line d + line_offset.
void FillDayRows(ExchangePage& page, std::string_view first_day_row, int number_column,
                 int line_offset);

// Writes lines 1..lines of the page to EXPORT.TXT as one safely replaced file.
void WriteExchangeFile(Session& session, int lines);

}  // namespace kvmaint
