#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"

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

// One line per field whose stored value the page cannot show as it is: a text holding line ends
// or Ctrl-Z, a value wider than its field. `record_name` names the record in them. Fields past
// the first `stored_length` bytes are not stored at all and are left out.
std::vector<std::string> PageNotes(PageKind kind, std::span<const uint8_t> record,
                                   const std::string& record_name, size_t stored_length = SIZE_MAX);
// The notes after an empty line; nothing when there are none.
void TellPageNotes(Console& console, const std::vector<std::string>& notes);

// Writes lines 1..lines of the page to EXPORT.TXT as one safely replaced file.
void WriteExchangeFile(Session& session, int lines);

}  // namespace kvmaint
