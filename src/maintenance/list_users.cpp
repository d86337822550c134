#include "maintenance/list_users.h"

#include <string>

#include "app/console_ops.h"
#include "data/data_files.h"
#include "data/record_file.h"
#include "exchange/field_text.h"

namespace kvmaint {

namespace {

constexpr int kPageSize = 18;

void WriteHeader(Console& console) {
  WriteLine(console);
  WriteText(console, "Listing Records In ");
  WriteText(console, kDataBaseName);
  WriteLine(console, ".DAT");
  WriteLine(console, std::string(31, '-'));
}

}  // namespace

void ListUsers(Session& session) {
  Console& console = session.console;
  // The listing only reads, so a user file that refuses writing is listed all the same.
  RecordFile users(session.fs, kUserFile, kUserRecordLength, OpenMode::kDataFileOrReadOnly);
  WriteHeader(console);
  const int16_t count = users.Count();
  RecordScanner scanner(users);
  for (int n = 1; n <= count; ++n) {
    scanner.Read(n, session.current_user);
    WriteText(console, "Record #");
    WriteText(console, FormatTwoDigits(static_cast<int16_t>(n)));
    WriteText(console, "  ");
    WriteLine(console, session.current_user.FullName());
    if (n % kPageSize == 0 && n != count) {
      WriteLine(console);
      WriteLine(console, "Press SPACE BAR To Continue Or ESCape To Abort");
      if (!WaitForSpaceOrEscape(console)) {
        users.Close();
        return;
      }
      WriteHeader(console);
    }
  }
  users.Close();
}

}  // namespace kvmaint
