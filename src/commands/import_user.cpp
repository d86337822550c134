#include <string>

#include "data/data_files.h"
#include "data/record_file.h"
#include "import_routines.h"
#include "pages/field_reading.h"
#include "pages/field_text.h"
#include "pages/user_page.h"
#include "run/console_ops.h"

namespace kvmaint {

namespace {

int16_t ReadInt16(FieldReader& fields, const PageField& field, int day = 0) {
  return fields.Int16(field.line + day, field.column, field.width);
}

// The record is built from the page alone: the fields the page does not carry stay zero, as
// nothing has read a user record into the buffer in an import run.
void ReadUserFields(FieldReader& fields, UserRecord& user, int16_t& record_number) {
  using namespace user_page;
  record_number = ReadInt16(fields, kRecordNumberRead);
  user.SetFullName(fields.UpperText(kFullName.line, kFullName.column, kFullName.width));
  user.SetMonthlyWins(ReadInt16(fields, kMonthlyWins));
  user.SetMonthlyLosses(ReadInt16(fields, kMonthlyLosses));
  user.SetDaysPlayed(ReadInt16(fields, kDaysPlayed));
  user.SetLastPlayDate(fields.Text(kLastPlayDate.line, kLastPlayDate.column, kLastPlayDate.width));
  user.SetExtraDaysPlayedToday(ReadInt16(fields, kExtraDaysPlayedToday));
  user.SetWinsForMonth(ReadInt16(fields, kWinsForMonth));
  for (int day = 1; day <= kDays; ++day) {
    user.SetHandsPlayed(day, ReadInt16(fields, kHandsPlayed, day));
    user.SetHandsAllowed(day, ReadInt16(fields, kHandsAllowed, day));
    user.SetPlayedToday(day, fields.Flag(kPlayedToday.line + day, kPlayedToday.column));
    user.SetDailyScore(day, ReadInt16(fields, kDailyScore, day));
  }
}

}  // namespace

ImportOutcome ImportUser(Session& session, const ImportOptions& options) {
  Console& console = session.console;
  UserRecord& user = session.current_user;
  FieldReader fields(session.page);
  int16_t record_number = 0;
  ReadUserFields(fields, user, record_number);
  if (!fields.AllFit()) {
    TellMisfits(console, fields);
    return ImportOutcome::kRefused;
  }

  WriteLine(console);
  WriteText(console, "Found Record #");
  WriteText(console, FormatTrimmedNumber(record_number));
  WriteText(console, " Belonging To ");
  WriteStoredLine(console, user.FullName());

  if (record_number < 1) {
    // Record numbers start at 1; anything below would be written outside the file.
    Tell(console, "The Record Number Must Be 1 Or More.");
    Tell(console, kUpdateAborted);
    return ImportOutcome::kRefused;
  }

  if (!Ask(console, kUpdateQuestion)) {
    Tell(console, kUpdateAborted);
    return ImportOutcome::kDeclined;
  }
  if (options.before_write) {
    options.before_write(kUserFile);
  }
  Tell(console, "Opening " + std::string(kGameTitle) + "'s " + std::string(kDataBaseName) +
                    ".DAT File For Update.");
  RecordFile users(session.fs, kUserFile, kUserRecordLength);
  users.Write(record_number, user);
  users.Flush();
  users.Close();
  Tell(console, "Record Has Been Updated.");
  return ImportOutcome::kUpdated;
}

}  // namespace kvmaint
