#include "exchange/export/champion_export.h"

#include <string>

#include "app/console_ops.h"
#include "data/data_files.h"
#include "exchange/champion_page.h"
#include "exchange/export/export_commands.h"
#include "exchange/export/export_texts.h"
#include "exchange/export/page_output.h"
#include "exchange/field_text.h"
#include "exchange/page_fields.h"

namespace kvmaint {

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
  // Exporting only reads the file, so one that refuses writing is read all the same.
  RecordFile champions(session.fs, kChampionFile, kChampionRecordLength,
                       OpenMode::kDataFileOrReadOnly);
  Tell(session.console, "Reading Monthly Champion Data.");
  champions.Read(1, session.current_champions);
  champions.Close();
  PutPageFields(session.page, PageKind::kChampion, session.current_champions.bytes());
}

std::vector<std::string> ChampionPageNotes(const Session& session) {
  return PageNotes(PageKind::kChampion, session.current_champions.bytes(),
                   std::string(export_texts::kChampionRecord));
}

std::vector<std::string> TopTenPageNotes(RecordFile& top_ten, const TopTenList& shown) {
  // The lines of ranks the file does not hold repeat the rank before: nothing of theirs to keep.
  const int64_t stored = top_ten.file().Size();
  return PageNotes(PageKind::kTopTen, shown.bytes(), std::string(export_texts::kTopTenList),
                   static_cast<size_t>(stored));
}

void ExportChampions(Session& session) {
  FillChampionPage(session);
  Tell(session.console, "Writing Monthly Champion Information To EXPORT.TXT File.");
  WriteExchangeFile(session, champion_page::kLines);
  TellPageNotes(session.console, ChampionPageNotes(session));
  Tell(session.console, "Record Written, Now Use Your ASCII Editor To View Or Edit The File.");
}

void FillTopTenRank(Session& session, RecordFile& top_ten, int rank, TopTenList& shown) {
  TopTenEntry& entry = session.current_top_ten;
  top_ten.Read(rank, entry);
  const size_t at = kTopTenEntryLength * static_cast<size_t>(rank - 1);
  std::copy(entry.bytes().begin(), entry.bytes().end(),
            shown.bytes().begin() + static_cast<ptrdiff_t>(at));
  // The rank's two fields are the two of the list's fields that lie in its entry.
  for (const FieldSpec& field : PageFields(PageKind::kTopTen)) {
    if (field.offset >= at && field.offset < at + kTopTenEntryLength) {
      session.page.PutPageField(field.place, ExportText(field, shown.bytes()));
    }
  }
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
  TopTenList shown;
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    FillTopTenRank(session, top_ten, rank, shown);
    writer.WritePageLine(session.page, rank + kRankLineOffset);
  }
  writer.WritePageLine(session.page, kLines);
  const std::vector<std::string> notes = TopTenPageNotes(top_ten, shown);
  top_ten.Close();
  writer.Commit();
  TellPageNotes(session.console, notes);
  Tell(session.console, "Record's Written, Now Use Your ASCII Editor To View Or Edit The File.");
}

}  // namespace kvmaint
