#include "commands/commands.h"

#include "data/data_files.h"
#include "data/record_file.h"
#include "exports.h"
#include "pages/field_text.h"
#include "pages/top_ten_page.h"
#include "platform/safe_file_writer.h"
#include "run/console_ops.h"

namespace kvmaint {

void FillTopTenRank(Session& session, RecordFile& top_ten, int rank) {
  using namespace top_ten_page;
  TopTenEntry& entry = session.current_top_ten;
  top_ten.Read(rank, entry);
  const int line = rank + kRankLineOffset;
  session.page.PutPageField(line, kNameColumn, kNameWidth, entry.FullName());
  session.page.PutPageField(line, kScoreColumn, kScoreWidth, FormatScore(entry.Score()));
}

void ExportTopTen(Session& session, std::string_view /*argument*/) {
  FillTopTenTemplate(session.page);
  using namespace top_ten_page;
  Tell(session.console, "Reading Top-Ten Champion's Data And Exporting To EXPORT.TXT File.");
  RecordFile top_ten(session.fs, kTopTenFile, kTopTenEntryLength, OpenMode::kDataFileOrReadOnly);
  // The page file is started before the ranks are read, and each rank's line goes out as soon
  // as it is filled.
  SafeFileWriter writer(session.fs, kExchangeFile, session.holds_folder_lock);
  for (int line = 1; line <= kRankLineOffset; ++line) {
    writer.Append(session.page.FileLine(line));
  }
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    FillTopTenRank(session, top_ten, rank);
    writer.Append(session.page.FileLine(rank + kRankLineOffset));
  }
  writer.Append(session.page.FileLine(kLines));
  top_ten.Close();
  writer.Commit();
  Tell(session.console, "Record's Written, Now Use Your ASCII Editor To View Or Edit The File.");
}

}  // namespace kvmaint
