/*
 * Reads the champion record, puts it into the page and writes the page out as EXPORT.TXT. The
 * record stays in the session between the steps, so the notes describe what the page was filled
 * from, and EDIT can use the same fill and notes steps before opening its editor.
 */
#include <string>
#include <vector>

#include "commands/commands.h"
#include "data/data_files.h"
#include "data/record_file.h"
#include "export_texts.h"
#include "exports.h"
#include "page_output.h"
#include "pages/champion_page.h"
#include "pages/page_fields.h"
#include "pages/page_template.h"
#include "run/console_ops.h"

namespace kvmaint {

void FillChampionPage(Session& session) {
  // Exporting only reads the file, so one that refuses writing is read all the same.
  RecordFile champions(session.fs, kChampionFile, kChampionRecordLength,
                       OpenMode::kDataFileForReading);
  Tell(session.console, "Reading Monthly Champion Data.");
  champions.Read(1, session.current_champions);
  champions.Close();
  PutPageFields(session.page, PageKind::kChampion, session.current_champions.bytes());
}

std::vector<std::string> ChampionPageNotes(const Session& session) {
  return PageNotes(PageKind::kChampion, session.current_champions.bytes(),
                   std::string(export_texts::kChampionRecord));
}

Outcome ExportChampions(Session& session, std::string_view /*argument*/) {
  // The template has to be laid out first: the fill only puts the record's field values into its
  // brackets.
  FillChampionTemplate(session.page);
  FillChampionPage(session);
  Tell(session.console, "Writing Monthly Champion Information To EXPORT.TXT File.");
  WriteExchangeFile(session, champion_page::kLines);
  TellPageNotes(session.console, ChampionPageNotes(session));
  Tell(session.console, "Record Written, Now Use Your ASCII Editor To View Or Edit The File.");
  return Outcome::kDone;
}

}  // namespace kvmaint
