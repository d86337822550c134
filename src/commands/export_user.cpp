/*
 * Finds a player by the typed name, puts the record into the page and writes the page out as
 * EXPORT.TXT. The search leaves the record in the session, where the page fields, the notes and
 * the console line take it from; the record number travels separately as a return value, and 0
 * ends the command before the page file is written.
 */
#include "commands/commands.h"

#include <string>

#include "data/data_files.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "export_texts.h"
#include "exports.h"
#include "page_output.h"
#include "pages/field_text.h"
#include "pages/page_template.h"
#include "pages/user_page.h"
#include "run/console_ops.h"
#include "typed_player.h"

namespace kvmaint {

int16_t FillUserPage(Session& session, std::string_view name, std::string_view not_found) {
  // Exporting only reads the user file, so one that refuses writing is read all the same.
  RecordFile users(session.fs, kUserFile, kUserRecordLength, OpenMode::kDataFileForReading);
  const PlayerSearchTexts search{"Searching For: ", not_found, false, false, ""};
  const int16_t record_number = FindTypedPlayer(session, users, name, search).record;
  users.Close();
  if (record_number == 0) {
    return 0;
  }
  // The number comes from the search, apart from the record's bytes, which fill the other fields.
  session.page.PutPageField(user_page::kRecordNumber, FormatTrimmedNumber(record_number));
  PutPageFields(session.page, PageKind::kUser, session.current_user.bytes());
  return record_number;
}

std::vector<std::string> UserPageNotes(const Session& session, int16_t record_number) {
  return PageNotes(PageKind::kUser, session.current_user.bytes(),
                   std::string(export_texts::kRecordHead) + FormatTrimmedNumber(record_number));
}

Outcome ExportUser(Session& session, std::string_view name) {
  FillUserTemplate(session.page);
  const int16_t record_number = FillUserPage(session, name, export_texts::kNotFound);
  // Without a player, an EXPORT.TXT from an earlier run stays as it was, and the outcome is still
  // done, not refused.
  if (record_number == 0) {
    return Outcome::kDone;
  }
  Console& console = session.console;
  WriteLine(console);
  WriteText(console, "Writing EXPORT.TXT File With ");
  WriteStoredText(console, TrimBlanksAndNuls(session.current_user.FullName()));
  WriteLine(console, "'s Record.");
  WriteExchangeFile(session, user_page::kLines);
  TellPageNotes(console, UserPageNotes(session, record_number));
  Tell(console, "Record Written, Now Use Your ASCII Editor To View Or Edit The File.");
  return Outcome::kDone;
}

}  // namespace kvmaint
