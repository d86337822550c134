#include <algorithm>

#include "data/data_files.h"
#include "data/record_file.h"
#include "import_routines.h"
#include "pages/field_reading.h"
#include "pages/top_ten_page.h"
#include "run/console_ops.h"

namespace kvmaint {

ImportOutcome ImportTopTen(Session& session, const ImportOptions& options) {
  using namespace top_ten_page;
  Console& console = session.console;
  if (options.names_exchange_file) {
    Tell(console, "EXPORT.TXT File Contains Top-Ten Scores Data.");
  }
  if (!Ask(console, kUpdateQuestion)) {
    Tell(console, kUpdateAborted);
    return ImportOutcome::kDeclined;
  }
  // Every rank is checked before the file is opened, and the ten entries, which lie side by
  // side and depend on the page alone, go out in one write: the old list or the new, never a mix.
  FieldReader fields(session.page);
  RecordBytes<kTopTenEntryLength * kTopTenRanks> entries;
  auto* out = entries.bytes().data();
  for (int rank = 1; rank <= kTopTenRanks; ++rank, out += kTopTenEntryLength) {
    const int line = rank + kRankLineOffset;
    TopTenEntry entry;
    entry.SetFullName(fields.UpperText(line, kNameColumn, kNameWidth));
    entry.SetScore(fields.Score(line, kScoreColumn, kScoreWidth));
    std::copy(entry.bytes().begin(), entry.bytes().end(), out);
    if (rank == kTopTenRanks) {
      session.current_top_ten = entry;
    }
  }
  if (!fields.AllFit()) {
    TellMisfits(console, fields);
    return ImportOutcome::kRefused;
  }
  if (options.before_write) {
    options.before_write(kTopTenFile);
  }
  RecordFile top_ten(session.fs, kTopTenFile, kTopTenEntryLength);
  top_ten.Write(1, entries);
  top_ten.Flush();
  top_ten.Close();
  Tell(console, "Record Has Been Updated.");
  return ImportOutcome::kUpdated;
}

}  // namespace kvmaint
