/*
 * Builds the blank user page from its fixed lines and one numbered row per day.
 */
#include "pages/user_page.h"

#include "pages/page_template.h"

namespace kvmaint {

void FillUserTemplate(ExchangePage& page) {
  using namespace user_page;
  FillPageTemplate(page, kHead, kDashLines);
  FillDayRows(page, kDayRow, kDayNumberColumn, kDayLineOffset);
}

}  // namespace kvmaint
