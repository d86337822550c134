#include "commands/commands.h"

#include <string>

#include "data/data_files.h"
#include "data/record_file.h"
#include "exports.h"
#include "page_output.h"
#include "pages/champion_page.h"
#include "pages/field_text.h"
#include "run/console_ops.h"

namespace kvmaint {

void FillChampionPage(Session& session) {
  using namespace champion_page;
  // Exporting only reads the file, so one that refuses writing is read all the same.
  RecordFile champions(session.fs, kChampionFile, kChampionRecordLength,
                       OpenMode::kDataFileOrReadOnly);
  Tell(session.console, "Reading Monthly Champion Data.");
  ChampionRecord& record = session.current_champions;
  champions.Read(1, record);
  champions.Close();
  ExchangePage& page = session.page;
  page.PutPageField(kAllTimeName, record.AllTimeChampionName());
  page.PutPageField(kAllTimeScore, FormatTrimmedNumber(record.AllTimeChampionScore()));
  page.PutPageField(kLastMonthName, record.LastMonthChampionName());
  page.PutPageField(kLastMonthScore, FormatTrimmedNumber(record.LastMonthChampionScore()));
  for (int day = 1; day <= kDays; ++day) {
    page.PutPageField(kDailyRecordNumber,
                      FormatTrimmedNumber(record.DailyChampionRecordNumber(day)), day);
    page.PutPageField(kDailyName, record.DailyChampionName(day), day);
    page.PutPageField(kDailyScore, FormatTrimmedNumber(record.DailyChampionScore(day)), day);
  }
}

void ExportChampions(Session& session, std::string_view /*argument*/) {
  FillChampionTemplate(session.page);
  FillChampionPage(session);
  Tell(session.console, "Writing Monthly Champion Information To EXPORT.TXT File.");
  WriteExchangeFile(session, champion_page::kLines);
  Tell(session.console, "Record Written, Now Use Your ASCII Editor To View Or Edit The File.");
}

}  // namespace kvmaint
