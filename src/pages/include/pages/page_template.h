#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/exchange_page.h"

namespace kvmaint {

// Sets lines 1.. from the head texts, then the separator lines.
void FillPageTemplate(ExchangePage& page, std::span<const std::string_view> head,
                      std::span<const int> dash_lines);

// Sets the 31 day rows from the first day's row, the day's two digits at `number_column`, day d
// on line d + line_offset.
void FillDayRows(ExchangePage& page, std::string_view first_day_row, int number_column,
                 int line_offset);

// Puts every field of the kind into the page from the record bytes (see PageFields).
void PutPageFields(ExchangePage& page, PageKind kind, std::span<const uint8_t> record);

}  // namespace kvmaint
