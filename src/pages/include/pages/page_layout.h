#pragma once

#include <optional>

#include "pages/exchange_page.h"

namespace kvmaint {

struct LayoutDifference {
  int line;
  int column;
};

// The first place, line by line from line 2 and column by column, where the page's text outside
// its fields is not its kind's template: a line slipped up or down, a tab, a bracket pushed
// aside, a value typed over a bracket or past column 78. Blanks missing at the end of a line
// count as blanks (the reader pads every line), so editors that strip them pass.
std::optional<LayoutDifference> FindLayoutDifference(const ExchangePage& page, PageKind kind);

// Whether every field of the two pages (the user page's record number included) holds the same
// text.
bool SameFieldTexts(const ExchangePage& a, const ExchangePage& b, PageKind kind);

}  // namespace kvmaint
