#include <string>

#include "app/console_ops.h"
#include "data/data_files.h"
#include "data/record_file.h"
#include "exchange/import/field_reading.h"
#include "exchange/import/import_routines.h"
#include "exchange/import/import_texts.h"
#include "exchange/import/page_changes.h"
#include "exchange/import/stored_data.h"

namespace kvmaint {

namespace {

using namespace import_texts;

// The fields the operator changed, read from the page, over the stored bytes: the unseen bytes
// (the reserved ones, the day-0 elements) and every unchanged field stay as stored. False,
// after the refusal, when a changed number does not fit its field.
template <typename Record>
bool BuildFromPage(Session& session, PageKind kind, const Record& stored, Record& record) {
  FieldReader fields(session.page);
  Record from_page;
  ReadPageFields(kind, fields, from_page.bytes());
  if (!fields.AllFit()) {
    fields.TellMisfits(session.console);
    return false;
  }
  record = stored;
  TakeChangedFields(kind, session.page, from_page.bytes(), record.bytes());
  return true;
}

// Y only goes on to write when the file still holds what the question was asked about.
bool StillThere(Console& console, RecordFile& file, const StoredBytes& shown, size_t length) {
  if (StillAsShown(shown, LookAt(file, 1, length), length)) {
    return true;
  }
  Tell(console, file.name() + std::string(kChangedSince));
  Tell(console, kUpdateAborted);
  return false;
}

}  // namespace

ImportOutcome ImportChampions(Session& session, const ImportOptions& options) {
  Console& console = session.console;
  const StoredBytes shown =
      LookAt(session.fs, kChampionFile, kChampionRecordLength, 1, kChampionRecordLength);
  ChampionRecord stored;
  shown.CopyTo(stored.bytes());
  ChampionRecord& record = session.current_champions;
  if (!BuildFromPage(session, PageKind::kChampion, stored, record)) {
    return ImportOutcome::kRefused;
  }
  if (options.names_exchange_file) {
    Tell(console, "EXPORT.TXT File Contains Monthly Champion Data.");
  }
  if (shown.bytes.size() < kChampionRecordLength) {
    Tell(console, kChampionFile + std::string(kNoWholeRecord));
  }
  TellChanges(console, PageKind::kChampion, stored.bytes(), record.bytes(), kChampionFile);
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
  champions.Flush();
  champions.Close();
  Tell(console, "Record Has Been Updated.");
  return ImportOutcome::kUpdated;
}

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
  if (shown.records < kTopTenRanks) {
    Tell(console, kTopTenFile + std::string(kHoldsRanks) + std::to_string(shown.records) +
                      std::string(kOfTheRanks));
  }
  TellChanges(console, PageKind::kTopTen, stored.bytes(), list.bytes(), kTopTenFile);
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
