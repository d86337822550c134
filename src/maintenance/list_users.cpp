#include "maintenance/list_users.h"

#include <algorithm>
#include <charconv>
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

// "Record #07  ", the name as stored (all 30 characters) and the line end, made in one piece:
// a full user file has 32,767 rows.
std::string_view FormatRow(int n, const uint8_t* record) {
  static constexpr std::string_view kLead = "Record #";
  static char row[kLead.size() + 6 + 2 + 30 + 2];
  char* end = std::copy(kLead.begin(), kLead.end(), row);
  if (n <= 9) {
    *end++ = '0';
  }
  end = std::to_chars(end, row + sizeof row, n).ptr;
  *end++ = ' ';
  *end++ = ' ';
  end = std::copy_n(reinterpret_cast<const char*>(record), 30, end);
  *end++ = '\r';
  *end++ = '\n';
  return {row, static_cast<size_t>(end - row)};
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
    // The name is taken where it lies in the block; the buffer gets the last record only.
    const uint8_t* whole = scanner.Whole(n);
    if (whole == nullptr || n == count) {
      scanner.Read(n, session.current_user);
      whole = session.current_user.bytes().data();
    }
    WriteText(console, FormatRow(n, whole));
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
