/*
 * Replaces the one champion record with what the page in session.page gives. The first look at the
 * file serves twice: the new record is built and compared against it, and after the Y answer the
 * file is held against it again. Record 1 is written only when that second check passes.
 */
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

ImportOutcome ImportChampions(Session& session, const ImportOptions& options) {
  Console& console = session.console;
  const StoredBytes shown =
      LookAt(session.fs, kChampionFile, kChampionRecordLength, 1, kChampionRecordLength);
  ChampionRecord stored;
  shown.CopyTo(stored.bytes());
  // A reference into the session: the built record stays there even when the answer is N or the
  // write is refused.
  ChampionRecord& record = session.current_champions;
  if (!BuildFromPage(session, PageKind::kChampion, stored, record)) {
    return ImportOutcome::kRefused;
  }
  if (options.names_exchange_file) {
    Tell(console, "EXPORT.TXT File Contains Monthly Champion Data.");
  }
  // A short file is told by what Y writes, all of it.
  if (shown.bytes.size() < kChampionRecordLength) {
    Tell(console, kChampionFile + std::string(kNoWholeRecord));
  } else {
    TellChanges(console, PageKind::kChampion, stored.bytes(), record.bytes(), kChampionFile);
  }
  TellOtherWriter(session, kChampionFile);
  if (!Ask(console, kUpdateQuestion)) {
    Tell(console, kUpdateAborted);
    return ImportOutcome::kDeclined;
  }
  if (options.before_write) {
    options.before_write(kChampionFile);
  }
  RecordFile champions(session.fs, kChampionFile, kChampionRecordLength);
  if (!StillThere(console, champions, shown, kChampionRecordLength)) {
    return ImportOutcome::kRefused;
  }
  champions.Write(1, record);
  // A failed file operation leaves as an exception, so the success line is told only after write,
  // flush and close.
  champions.Flush();
  champions.Close();
  Tell(console, "Record Has Been Updated.");
  return ImportOutcome::kUpdated;
}

}  // namespace kvmaint
