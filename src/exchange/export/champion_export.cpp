#include "exchange/export/champion_export.h"

#include <string>

#include "app/console_ops.h"
#include "data/data_files.h"
#include "exchange/champion_page.h"
#include "exchange/export/export_commands.h"
#include "exchange/export/page_output.h"
#include "exchange/field_text.h"

namespace kvmaint {

namespace {}  // namespace

void FillChampionTemplate(ExchangePage& page) {
  using namespace champion_page;
  FillPageTemplate(page, kHead, kDashLines);
  FillDayRows(page, kDayRow, kDayNumberColumn, kDayLineOffset);
}

void FillTopTenTemplate(ExchangePage& page) {
  using namespace top_ten_page;
  FillPageTemplate(page, kHead, kDashLines);
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    std::string row(kRankRow);
    row.replace(0, 7, kRankLabels[rank - 1]);
    page.SetPageLine(rank + kRankLineOffset, row);
  }
}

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

void ExportChampions(Session& session) {
  FillChampionPage(session);
  Tell(session.console, "Writing Monthly Champion Information To EXPORT.TXT File.");
  WriteExchangeFile(session, champion_page::kLines);
  Tell(session.console, "Record Written, Now Use Your ASCII Editor To View Or Edit The File.");
}

void FillTopTenRank(Session& session, RecordFile& top_ten, int rank) {
  using namespace top_ten_page;
  TopTenEntry& entry = session.current_top_ten;
  top_ten.Read(rank, entry);
  const int line = rank + kRankLineOffset;
  session.page.PutPageField(line, kNameColumn, kNameWidth, entry.FullName());
  session.page.PutPageField(line, kScoreColumn, kScoreWidth, FormatScore(entry.Score()));
}

void ExportTopTen(Session& session) {
  using namespace top_ten_page;
  Tell(session.console, "Reading Top-Ten Champion's Data And Exporting To EXPORT.TXT File.");
  RecordFile top_ten(session.fs, kTopTenFile, kTopTenEntryLength, OpenMode::kDataFileOrReadOnly);
  // The page file is started before the ranks are read, and each rank's line goes out as soon
  // as it is filled.
  ExchangeFileWriter writer(session.fs, kExchangeFile, session.holds_folder_lock);
  for (int line = 1; line <= kRankLineOffset; ++line) {
    writer.WritePageLine(session.page, line);
  }
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    FillTopTenRank(session, top_ten, rank);
    writer.WritePageLine(session.page, rank + kRankLineOffset);
  }
  writer.WritePageLine(session.page, kLines);
  top_ten.Close();
  writer.Commit();
  Tell(session.console, "Record's Written, Now Use Your ASCII Editor To View Or Edit The File.");
}

}  // namespace kvmaint
