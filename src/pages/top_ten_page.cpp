/*
 * Builds the blank page of ranks from its fixed lines and one labelled row per rank.
 */
#include "pages/top_ten_page.h"

#include <string>

#include "pages/page_template.h"

namespace kvmaint {

void FillTopTenTemplate(ExchangePage& page) {
  using namespace top_ten_page;
  FillPageTemplate(page, kHead, kDashLines);
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    std::string row(kRankRow);
    // A label of seven characters keeps the columns after it in place.
    row.replace(0, 7, kRankLabels[rank - 1]);
    page.SetPageLine(rank + kRankLineOffset, row);
  }
}

}  // namespace kvmaint
