#include <span>
#include <string>

#include "data/data_files.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "import_routines.h"
#include "import_texts.h"
#include "other_writers.h"
#include "page_changes.h"
#include "pages/field_reading.h"
#include "pages/field_text.h"
#include "pages/page_fields.h"
#include "pages/user_page.h"
#include "run/console_ops.h"
#include "stored_data.h"

namespace kvmaint {

namespace {

using namespace import_texts;

std::string RecordPlace(int16_t n) {
  return std::string(kRecordHead) + std::to_string(n) + std::string(kRecordOf) + kUserFile;
}

// Record n as the user file holds it now, looked at without opening the file for writing.
StoredBytes LookAtRecord(FileSystem& fs, int16_t n) {
  if (!fs.Stat(kUserFile)) {
    return {};
  }
  RecordFile users(fs, kUserFile, kUserRecordLength, OpenMode::kReadOnly);
  users.Count();  // a file beyond the format stops the import, as it stops every command
  StoredBytes stored = LookAt(users, n, kUserRecordLength);
  users.Close();
  return stored;
}

// Whether the page speaks of the player stored: its name text is what EXPORT writes for the
// stored name, or the two names, trimmed, are the same.
bool SamePlayer(const ExchangePage& page, const UserRecord& stored) {
  const FieldSpec& name = PageFields(PageKind::kUser).front();
  const std::string_view text =
      page.ReadPageField(name.place.line, name.place.column, name.place.width);
  return text == PageText(name, stored.bytes()) ||
         TrimBlanksAndNuls(UpperCase(text)) == TrimBlanksAndNuls(UpperCase(stored.FullName()));
}

// Whether the page renames the player stored: every field but the name reads as EXPORT writes
// the stored value, so that only the name was edited.
bool RenamesPlayer(const ExchangePage& page, const UserRecord& stored) {
  const std::span<const FieldSpec> fields = PageFields(PageKind::kUser);
  for (const FieldSpec& field : fields.subspan(1)) {
    const PageField& at = field.place;
    if (page.ReadPageField(at.line, at.column, at.width) != PageText(field, stored.bytes())) {
      return false;
    }
  }
  return true;
}

void TellWhatYWrites(Console& console, int16_t n, const StoredBytes& shown, bool same_player,
                     const UserRecord& stored, const UserRecord& written) {
  if (same_player) {
    TellChanges(console, PageKind::kUser, stored.bytes(), written.bytes(), RecordPlace(n));
    return;
  }
  WriteLine(console);
  if (n > shown.records) {
    const int64_t empty = n - shown.records - 1;
    if (empty == 0) {
      WriteLine(console, RecordPlace(n) + std::string(kAddedAtEnd));
    } else {
      WriteLine(console, RecordPlace(n) + std::string(kAddedAfter) + std::to_string(empty) +
                             std::string(empty == 1 ? kEmptyRecord : kEmptyRecords));
    }
    return;
  }
  const size_t differing = ChangedFields(PageKind::kUser, stored.bytes(), written.bytes()).size();
  const std::string_view other = TrimBlanksAndNuls(stored.FullName());
  if (other.empty()) {
    WriteLine(console, RecordPlace(n) + std::string(kHoldsNoName) + FieldsDiffer(differing));
  } else {
    WriteText(console, RecordPlace(n) + std::string(kBelongsTo));
    WriteStoredText(console, other);
    WriteLine(console, std::string(kReplacesPlayer) + FieldsDiffer(differing));
  }
  WriteLine(console, kUnseenCleared);
}

}  // namespace

ImportOutcome ImportUser(Session& session, const ImportOptions& options) {
  using namespace user_page;
  Console& console = session.console;
  const ExchangePage& page = session.page;
  FieldReader fields(page);
  const int16_t record_number =
      fields.Int16(kRecordNumber.line, kRecordNumber.column, kRecordNumber.width);
  // The record as the page alone gives it, with zeros in the bytes the page does not carry.
  UserRecord from_page;
  ReadPageFields(PageKind::kUser, fields, from_page.bytes());
  if (!fields.AllFit()) {
    TellMisfits(console, fields);
    return ImportOutcome::kRefused;
  }

  WriteLine(console);
  WriteText(console, "Found Record #");
  WriteText(console, FormatTrimmedNumber(record_number));
  WriteText(console, " Belonging To ");
  WriteStoredLine(console, from_page.FullName());

  if (record_number < 1) {
    // Record numbers start at 1; anything below would be written outside the file.
    Tell(console, "The Record Number Must Be 1 Or More.");
    Tell(console, kUpdateAborted);
    return ImportOutcome::kRefused;
  }

  // The same player, also renamed, keeps every byte the operator did not change, the unseen
  // ones included; another player's record, or a new one, is built from the page alone.
  const StoredBytes shown = LookAtRecord(session.fs, record_number);
  UserRecord stored;
  shown.CopyTo(stored.bytes());
  const bool same_player =
      record_number <= shown.records && (SamePlayer(page, stored) || RenamesPlayer(page, stored));
  UserRecord& user = session.current_user;
  if (same_player) {
    user = stored;
    TakeChangedFields(PageKind::kUser, page, from_page.bytes(), user.bytes());
  } else {
    user = from_page;
  }
  TellWhatYWrites(console, record_number, shown, same_player, stored, user);

  TellOtherWriter(session, kUserFile);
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
  users.Count();
  // The game or another operator may have written the record while the question was open.
  if (!StillAsShown(shown, LookAt(users, record_number, kUserRecordLength), kUserRecordLength)) {
    Tell(console, RecordPlace(record_number) + std::string(kChangedSince));
    Tell(console, kUpdateAborted);
    return ImportOutcome::kRefused;
  }
  users.Write(record_number, user);
  users.Flush();
  users.Close();
  Tell(console, "Record Has Been Updated.");
  return ImportOutcome::kUpdated;
}

}  // namespace kvmaint
