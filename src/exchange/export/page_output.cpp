#include "exchange/export/page_output.h"

#include "data/data_files.h"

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

void WriteExchangeFile(Session& session, int lines) {
  ExchangeFileWriter writer(session.fs, kExchangeFile);
  for (int line = 1; line <= lines; ++line) {
    writer.WritePageLine(session.page, line);
  }
  writer.Commit();
}

}  // namespace kvmaint
