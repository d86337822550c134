#include <algorithm>
#include <string>

#include "data/data_files.h"
#include "data/record_file.h"
#include "import_routines.h"
#include "import_texts.h"
#include "other_writers.h"
#include "page_import.h"
#include "run/console_ops.h"

namespace kvmaint {

using namespace import_texts;

ImportOutcome ImportTopTen(Session& session, const ImportOptions& options) {
  Console& console = session.console;
  const StoredBytes shown =
      LookAt(session.fs, kTopTenFile, kTopTenEntryLength, 1, TopTenList::kSize);
  TopTenList stored;
  shown.CopyTo(stored.bytes());
  // The ten entries lie side by side and go out in one write: the old list or the new, never
  // a mix of ranks.
  TopTenList list;
  if (!BuildFromPage(session, PageKind::kTopTen, stored, list)) {
    return ImportOutcome::kRefused;
  }
  if (options.names_exchange_file) {
    Tell(console, "EXPORT.TXT File Contains Top-Ten Scores Data.");
  }
  // A short file is told by what Y writes, all of it.
  if (shown.records < kTopTenRanks) {
    Tell(console, kTopTenFile + std::string(kHoldsRanks) + std::to_string(shown.records) +
                      std::string(kOfTheRanks));
  } else {
    TellChanges(console, PageKind::kTopTen, stored.bytes(), list.bytes(), kTopTenFile);
  }
  TellOtherWriter(session, kTopTenFile);
  if (!Ask(console, kUpdateQuestion)) {
    Tell(console, kUpdateAborted);
    return ImportOutcome::kDeclined;
  }
  if (options.before_write) {
    options.before_write(kTopTenFile);
  }
  RecordFile top_ten(session.fs, kTopTenFile, kTopTenEntryLength);
  if (!StillThere(console, top_ten, shown, TopTenList::kSize)) {
    return ImportOutcome::kRefused;
  }
  top_ten.Write(1, list);
  top_ten.Flush();
  top_ten.Close();
  std::copy_n(list.bytes().end() - kTopTenEntryLength, kTopTenEntryLength,
              session.current_top_ten.bytes().begin());
  Tell(console, "Record Has Been Updated.");
  return ImportOutcome::kUpdated;
}

}  // namespace kvmaint
