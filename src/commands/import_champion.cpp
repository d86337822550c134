#include <string>

#include "data/data_files.h"
#include "data/record_file.h"
#include "import_routines.h"
#include "pages/champion_page.h"
#include "pages/field_reading.h"
#include "run/console_ops.h"

namespace kvmaint {

namespace {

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
    TellMisfits(console, fields);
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

}  // namespace kvmaint
