#include "commands/commands.h"

#include <string>

#include "data/data_files.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "exports.h"
#include "page_output.h"
#include "pages/field_text.h"
#include "pages/user_page.h"
#include "run/console_ops.h"

namespace kvmaint {

namespace {

// The page's record number field has three columns; four-digit numbers run over the closing
// bracket (the import reads four columns there), and larger ones cannot be carried at all.
constexpr int kLargestPageRecordNumber = 9999;

void PutUserFields(ExchangePage& page, int16_t record_number, const UserRecord& user) {
  using namespace user_page;
  std::string number = FormatTrimmedNumber(record_number);
  page.PutPageField(kRecordNumber.line, kRecordNumber.column,
                    record_number >= 1000 ? kRecordNumberRead.width : kRecordNumber.width, number);
  page.PutPageField(kFullName, user.FullName());
  page.PutPageField(kMonthlyWins, FormatTrimmedNumber(user.MonthlyWins()));
  page.PutPageField(kMonthlyLosses, FormatTrimmedNumber(user.MonthlyLosses()));
  page.PutPageField(kDaysPlayed, FormatTrimmedNumber(user.DaysPlayed()));
  page.PutPageField(kLastPlayDate, TrimBlanksAndNuls(user.LastPlayDate()));
  page.PutPageField(kExtraDaysPlayedToday, FormatTrimmedNumber(user.ExtraDaysPlayedToday()));
  page.PutPageField(kWinsForMonth, FormatTrimmedNumber(user.WinsForMonth()));
  for (int day = 1; day <= kDays; ++day) {
    page.PutPageField(kHandsPlayed, FormatTwoDigits(user.HandsPlayed(day)), day);
    page.PutPageField(kHandsAllowed, FormatTwoDigits(user.HandsAllowed(day)), day);
    page.PutPageField(kPlayedToday, FormatFlag(user.PlayedToday(day)), day);
    page.PutPageField(kDailyScore, FormatTrimmedNumber(user.DailyScore(day)), day);
  }
}

}  // namespace

bool FillUserPage(Session& session, std::string_view name) {
  Console& console = session.console;
  // Exporting only reads the user file, so one that refuses writing is read all the same.
  RecordFile users(session.fs, kUserFile, kUserRecordLength, OpenMode::kDataFileOrReadOnly);
  const TypedName key = MakeTypedName(name, console.UsesUtf8());
  WriteLine(console);
  WriteText(console, "Searching For: ");
  WriteLine(console, ShownName(console, key));
  const int16_t record_number = FindUserByTypedName(users, key, session.current_user);
  users.Close();
  if (record_number == 0) {
    Tell(console, "User Not Found, Aborting Export.");
    return false;
  }
  if (record_number > kLargestPageRecordNumber) {
    Tell(console, "Record #" + FormatTrimmedNumber(record_number) +
                      " Is Beyond The 9999 Records A Page Can Carry, Aborting Export.");
    return false;
  }
  PutUserFields(session.page, record_number, session.current_user);
  return true;
}

void ExportUser(Session& session, std::string_view name) {
  FillUserTemplate(session.page);
  if (!FillUserPage(session, name)) {
    return;
  }
  Console& console = session.console;
  WriteLine(console);
  WriteText(console, "Writing EXPORT.TXT File With ");
  WriteStoredText(console, TrimBlanksAndNuls(session.current_user.FullName()));
  WriteLine(console, "'s Record.");
  WriteExchangeFile(session, user_page::kLines);
  Tell(console, "Record Written, Now Use Your ASCII Editor To View Or Edit The File.");
}

}  // namespace kvmaint
