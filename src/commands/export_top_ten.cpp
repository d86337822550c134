#include <algorithm>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "data/data_files.h"
#include "data/record_file.h"
#include "export_texts.h"
#include "exports.h"
#include "page_output.h"
#include "pages/page_fields.h"
#include "pages/top_ten_page.h"
#include "platform/safe_file_writer.h"
#include "run/console_ops.h"

namespace kvmaint {

std::vector<std::string> TopTenPageNotes(RecordFile& top_ten, const TopTenList& shown) {
  // The lines of ranks the file does not hold repeat the rank before: nothing of theirs to keep.
  const int64_t stored = top_ten.file().Size();
  return PageNotes(PageKind::kTopTen, shown.bytes(), std::string(export_texts::kTopTenList),
                   static_cast<size_t>(stored));
}

void ReadShownTopTenRank(RecordFile& top_ten, int rank, TopTenEntry& entry, TopTenList& shown) {
  top_ten.Read(rank, entry);
  const size_t at = kTopTenEntryLength * static_cast<size_t>(rank - 1);
  std::copy(entry.bytes().begin(), entry.bytes().end(),
            shown.bytes().begin() + static_cast<ptrdiff_t>(at));
}

void FillTopTenRank(Session& session, RecordFile& top_ten, int rank, TopTenList& shown) {
  ReadShownTopTenRank(top_ten, rank, session.current_top_ten, shown);
  const size_t at = kTopTenEntryLength * static_cast<size_t>(rank - 1);
  // The rank's two fields are the two of the list's fields that lie in its entry.
  for (const FieldSpec& field : PageFields(PageKind::kTopTen)) {
    if (field.offset >= at && field.offset < at + kTopTenEntryLength) {
      session.page.PutPageField(field.place, ExportText(field, shown.bytes()));
    }
  }
}

Outcome ExportTopTen(Session& session, std::string_view /*argument*/) {
  using namespace top_ten_page;
  FillTopTenTemplate(session.page);
  Tell(session.console, "Reading Top-Ten Champion's Data And Exporting To EXPORT.TXT File.");
  RecordFile top_ten(session.fs, kTopTenFile, kTopTenEntryLength, OpenMode::kDataFileForReading);
  // The page file is started before the ranks are read, and each rank's line goes out as soon
  // as it is filled.
  SafeFileWriter writer(session.fs, kExchangeFile, session.holds_folder_lock);
  for (int line = 1; line <= kRankLineOffset; ++line) {
    writer.Append(session.page.FileLine(line));
  }
  TopTenList shown;
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    FillTopTenRank(session, top_ten, rank, shown);
    writer.Append(session.page.FileLine(rank + kRankLineOffset));
  }
  writer.Append(session.page.FileLine(kLines));
  const std::vector<std::string> notes = TopTenPageNotes(top_ten, shown);
  top_ten.Close();
  writer.Commit();
  TellPageNotes(session.console, notes);
  Tell(session.console, "Record's Written, Now Use Your ASCII Editor To View Or Edit The File.");
  return Outcome::kDone;
}

}  // namespace kvmaint
