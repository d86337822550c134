#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pages/page_fields.h"
#include "run/session.h"

namespace kvmaint {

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
