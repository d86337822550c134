#pragma once

#include <string>
#include <string_view>

#include "pages/exchange_page.h"
#include "platform/file_system.h"

namespace kvmaint {

// Lines 1..lines of the page as a page file holds them: each line's 78 characters and CR LF,
// the same bytes EXPORT writes.
std::string PageFileBytes(const ExchangePage& page, int lines);

// Whether the file holds exactly these bytes; a file grown large is told by its size, unread.
bool FileHolds(File& file, std::string_view bytes);

}  // namespace kvmaint
