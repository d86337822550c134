#include <string>

#include "app/console_ops.h"
#include "data/data_files.h"
#include "data/record_file.h"
#include "exchange/champion_page.h"
#include "exchange/import/field_reading.h"
#include "exchange/import/import_routines.h"

namespace kvmaint {

namespace {

constexpr std::string_view kUpdateQuestion = "Update Record With EXPORT File [Y]es / [N]o";

int16_t ReadInt16(FieldReader& fields, const PageField& field, int day = 0) {
  return fields.Int16(field.line + day, field.column, field.width);
}

std::string ReadName(const FieldReader& fields, const PageField& field, int day = 0) {
  return fields.UpperText(field.line + day, field.column, field.width);
}

// Only the page's fields are replaced; the reserved bytes and the day-0 elements stay as read.
void ReadChampionFields(FieldReader& fields, ChampionRecord& record) {
  using namespace champion_page;
  record.SetAllTimeChampionName(ReadName(fields, kAllTimeName));
  record.SetAllTimeChampionScore(ReadInt16(fields, kAllTimeScore));
  record.SetLastMonthChampionName(ReadName(fields, kLastMonthName));
  record.SetLastMonthChampionScore(ReadInt16(fields, kLastMonthScore));
  for (int day = 1; day <= kDays; ++day) {
    record.SetDailyChampionRecordNumber(day, ReadInt16(fields, kDailyRecordNumber, day));
    record.SetDailyChampionName(day, ReadName(fields, kDailyName, day));
    record.SetDailyChampionScore(day, ReadInt16(fields, kDailyScore, day));
  }
}

}  // namespace

ImportOutcome ImportChampions(Session& session, const ImportOptions& options) {
  Console& console = session.console;
  RecordFile champions(session.fs, kChampionFile, kChampionRecordLength);
  ChampionRecord& record = session.current_champions;
  champions.Read(1, record);
  FieldReader fields(session.page);
  ReadChampionFields(fields, record);
  if (!fields.AllFit()) {
    fields.TellMisfits(console);
    return ImportOutcome::kRefused;
  }
  if (options.names_exchange_file) {
    Tell(console, "EXPORT.TXT File Contains Monthly Champion Data.");
  }
  if (!Ask(console, kUpdateQuestion)) {
    Tell(console, kUpdateAborted);
    return ImportOutcome::kDeclined;
  }
  if (options.before_write) {
    options.before_write(kChampionFile);
  }
  champions.Write(1, record);
  champions.Flush();
  champions.Close();
  Tell(console, "Record Has Been Updated.");
  return ImportOutcome::kUpdated;
}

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
    fields.TellMisfits(console);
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
