/*
 * Lays out the champion page without its values: head and dash lines first, then the day rows.
 */
#include "pages/champion_page.h"

#include "pages/page_template.h"

namespace kvmaint {

void FillChampionTemplate(ExchangePage& page) {
  using namespace champion_page;
  FillPageTemplate(page, kHead, kDashLines);
  FillDayRows(page, kDayRow, kDayNumberColumn, kDayLineOffset);
}

}  // namespace kvmaint
