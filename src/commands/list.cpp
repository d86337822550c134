#include "commands/commands.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "data/code_page.h"
#include "data/data_files.h"
#include "data/record_file.h"
#include "run/console_ops.h"

namespace kvmaint {

namespace {

constexpr int kPageSize = 18;
constexpr std::string_view kRule = "-------------------------------";  // 31 hyphens

void WriteHeader(Console& console) {
  WriteLine(console);
  WriteText(console, "Listing Records In ");
  WriteText(console, kDataBaseName);
  WriteLine(console, ".DAT");
  WriteLine(console, kRule);
}

// One screen page of rows, made in place and written in one piece: a full user file has
// 32,767 rows.
class PageRows {
 public:
  explicit PageRows(TextView view) : view_(view) {}

  // Adds "Record #07  ", the name as stored (all 30 characters, as the screen shows them) and
  // the line end.
  void Add(int n, const uint8_t* record) {
    static constexpr std::string_view kLead = "Record #";
    std::memcpy(end_, kLead.data(), kLead.size());
    end_ += kLead.size();
    if (n <= 9) {
      *end_++ = '0';
    }
    end_ = std::to_chars(end_, end_ + 6, n).ptr;
    *end_++ = ' ';
    *end_++ = ' ';
    if (view_ == TextView::kAsStored) {
      std::memcpy(end_, record, 30);
      end_ += 30;
    } else {
      const std::string shown = ShowStoredText({reinterpret_cast<const char*>(record), 30}, view_);
      std::memcpy(end_, shown.data(), shown.size());
      end_ += shown.size();
    }
    *end_++ = '\r';
    *end_++ = '\n';
  }
  void WriteTo(Console& console) {
    WriteText(console, std::string_view(rows_.data(), static_cast<size_t>(end_ - rows_.data())));
    end_ = rows_.data();
  }

 private:
  // A name shown on a terminal takes up to three bytes a character.
  static constexpr size_t kRowSize = 8 + 6 + 2 + 30 * 3 + 2;
  TextView view_;
  std::array<char, kRowSize * kPageSize> rows_;
  char* end_ = rows_.data();
};

}  // namespace

Outcome ListUsers(Session& session, std::string_view /*argument*/) {
  Console& console = session.console;
  // The listing only reads, so a user file that refuses writing is listed all the same.
  RecordFile users(session.fs, kUserFile, kUserRecordLength, OpenMode::kDataFileForReading);
  WriteHeader(console);
  // Screen pages are for a person at a terminal; into a pipe or a file every record follows the
  // one header, and no key is waited for.
  const bool pauses = console.ShowsOnTerminal();
  const int16_t count = users.Count();
  RecordScanner scanner(users);
  PageRows rows(StoredTextView(console));
  for (int n = 1; n <= count; ++n) {
    // The name is taken where it lies in the block; the buffer gets the last record only.
    const uint8_t* whole = scanner.Whole(n);
    if (whole == nullptr || n == count) {
      scanner.Read(n, session.current_user);
      whole = session.current_user.bytes().data();
    }
    rows.Add(n, whole);
    if (n % kPageSize == 0 && n != count) {
      rows.WriteTo(console);
      if (!pauses) {
        continue;
      }
      WriteLine(console);
      WriteLine(console, "Press SPACE BAR To Continue Or ESCape To Abort");
      if (!WaitForSpaceOrEscape(console)) {
        users.Close();
        return Outcome::kDone;
      }
      WriteHeader(console);
    }
  }
  rows.WriteTo(console);
  users.Close();
  return Outcome::kDone;
}

}  // namespace kvmaint
