#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check_texts.h"
#include "commands/commands.h"
#include "data/data_files.h"
#include "data/name_comparison.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "exports.h"
#include "pages/page_fields.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "run/console_ops.h"
#include "run/folder_lock.h"

namespace kvmaint {

namespace {

// " And 12 More", appended piece by piece (see RecordList).
std::string AndMore(size_t count) {
  std::string text(" ");
  text += kAndMore;
  text += " ";
  text += std::to_string(count);
  text += " ";
  text += kMoreRecords;
  return text;
}

// Record numbers as the report gives them: runs joined ("#5-#9"), at most a line's worth.
std::string RecordList(std::span<const int> numbers);

// A finding about records: "Record #3" or "Records #3, #5", then its tail for one or for more.
std::string Records(std::span<const int> numbers, Noun tail) {
  const auto count = static_cast<int64_t>(numbers.size());
  return std::string(ForCount(count, kRecordsHead)) + RecordList(numbers) +
         std::string(ForCount(count, tail));
}

std::string RecordList(std::span<const int> numbers) {
  constexpr size_t kShownRuns = 8;
  std::string text;
  size_t runs = 0;
  size_t i = 0;
  while (i < numbers.size() && runs < kShownRuns) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) {
      ++j;
    }
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on a char* + string sum.
    text += runs == 0 ? "#" : ", #";
    text += std::to_string(numbers[i]);
    if (j > i) {
      text += "-#" + std::to_string(numbers[j]);
    }
    ++runs;
    i = j + 1;
  }
  if (i < numbers.size()) {
    text += AndMore(numbers.size() - i);
  }
  return text;
}

// Writes the findings and counts them by what they ask of the operator.
class Report {
 public:
  explicit Report(Console& console) : console_(console) {}

  void Attention(const std::string& text) {
    Finding(std::string(kAttentionMark) + text);
    ++attention_;
  }
  void Note(const std::string& text) {
    Finding(std::string(kNoteMark) + text);
    ++notes_;
  }
  // The failure line as every command gives it, on standard error; the report goes on.
  void Unreadable(const Failure& failure) {
    console_.WriteError(std::string("kvmaint: ") + failure.what());
    ++unreadable_;
  }
  // A stored text as the report shows it (ShownEscaped).
  std::string Text(std::string_view stored) const { return ShownEscaped(console_, stored); }
  // The closing line, after one empty line.
  void Close() {
    Tell(console_, std::string(kClosingHead) + Counted(attention_, kClosingAttention) + ", " +
                       Counted(notes_, kClosingNotes) + ", " +
                       Counted(unreadable_, kClosingUnreadable) + ".");
  }

  int attention() const { return attention_; }
  int notes() const { return notes_; }
  int unreadable() const { return unreadable_; }

 private:
  // The first finding comes after an empty line, which parts it from the file lines.
  void Finding(const std::string& line) {
    if (attention_ + notes_ == 0) {
      WriteLine(console_);
    }
    WriteLine(console_, line);
  }

  Console& console_;
  int attention_ = 0;
  int notes_ = 0;
  int unreadable_ = 0;
};

// What the report needs of one data file, from its entry and one open for reading.
struct FileShape {
  bool present = false;
  bool readable = false;
  int64_t size = 0;
  int64_t records = 0;
  int64_t partial_bytes = 0;  // of a partial last record
};

// Looks at a data file without creating it or opening it for writing. A name that is not a
// regular file, or a file that cannot be read, is a failure the report tells and goes on past.
FileShape ShapeOf(Session& session, Report& report, const std::string& name, size_t record_length) {
  FileShape shape;
  if (!session.fs.LinkStat(name)) {
    return shape;
  }
  shape.present = true;
  std::optional<FileInfo> info = session.fs.Stat(name);
  if (!info || !info->IsRegular()) {
    // A folder, a pipe or a dangling link holds no records, and opening a pipe would wait.
    report.Unreadable(Failure(std::string(kCannotRead) + " " + name + ": " +
                              std::string(info ? kNotARegularFile : kLinkToNothing)));
    return shape;
  }
  try {
    session.fs.Open(name, OpenMode::kReadOnly)->Close();
  } catch (const Failure& failure) {
    report.Unreadable(failure);
    return shape;
  }
  shape.readable = true;
  shape.size = info->size;
  shape.records = shape.size / static_cast<int64_t>(record_length);
  shape.partial_bytes = shape.size % static_cast<int64_t>(record_length);
  return shape;
}

void TellShape(Console& console, const FileShape& shape, std::string_view name,
               std::string_view role, Noun unit) {
  std::string line = std::string(name) + "  " + std::string(role) + ": ";
  if (!shape.present) {
    line += kMissing;
  } else if (!shape.readable) {
    line += kNotRead;
  } else {
    line += Counted(shape.size, kBytesUnit) + ", " + Counted(shape.records, unit);
    if (shape.partial_bytes > 0) {
      line += ", " + Counted(shape.partial_bytes, kBytesOfAPartial);
    }
  }
  WriteLine(console, line);
}

void CheckUserFileShape(Report& report, const FileShape& shape) {
  if (shape.partial_bytes > 0) {
    report.Attention(kUserFile + ": " + std::string(kPartialHead) +
                     Counted(shape.partial_bytes, kPartialMiddle) + std::to_string(shape.records) +
                     std::string(kPartialTail));
  }
  if (shape.records > INT16_MAX) {
    report.Attention(kUserFile + ": " + std::to_string(shape.records) + std::string(kBeyondFormat));
  }
}

// Hands records 1 to `count` of the file to `take`, in order, as far as the file holds whole
// records (it may have been cut short meanwhile); answers how many it handed on.
template <typename Take>
int64_t ScanRecords(RecordFile& file, int64_t count, Take take) {
  RecordScanner scanner(file);
  int64_t n = 0;
  for (; n < count; ++n) {
    const uint8_t* record = scanner.Whole(static_cast<int>(n + 1));
    if (record == nullptr) {
      break;
    }
    take(record);
  }
  return n;
}

// A user-format file beside the user file, read whole, each record handed to `take`. Records
// past the format's numbering are read too: the game may still hold them. A failure to read is
// kept, to be told where the report comes to the file.
struct SideFile {
  bool read = false;
  std::optional<Failure> failure;

  // Whether the file was read, after its failure line where it could not be.
  bool Finish(Report& report) const {
    if (failure) {
      report.Unreadable(*failure);
    }
    return read;
  }
};

template <typename Take>
SideFile ReadSideFile(Session& session, const std::string& name, const FileShape& shape,
                      Take take) {
  SideFile side;
  if (!shape.readable) {
    return side;  // told already, by its shape
  }
  try {
    RecordFile file(session.fs, name, kUserRecordLength, OpenMode::kReadOnly);
    ScanRecords(file, std::min<int64_t>(shape.records, INT32_MAX), take);
    file.Close();
    side.read = true;
  } catch (const Failure& failure) {
    side.failure = failure;
  }
  return side;
}

bool HoldsLowerCase(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Reads the user file: what each record holds wrong, and its names. False, after the failure
// line, when the file could not be read to its end.
bool CheckUserRecords(Session& session, Report& report, const FileShape& shape,
                      RecordNames& names) {
  const PageLossScanner page(PageKind::kUser);
  std::vector<int> lower_case;
  std::vector<int> line_ends;
  std::vector<int> empty;
  std::vector<int> unshown;
  try {
    RecordFile file(session.fs, kUserFile, kUserRecordLength, OpenMode::kReadOnly);
    const int64_t records = std::min<int64_t>(shape.records, INT32_MAX);
    names.Reserve(static_cast<size_t>(records));
    ScanRecords(file, records, [&](const uint8_t* record) {
      const std::string_view name = names.Add(record);
      const int n = static_cast<int>(names.size());
      if (name.empty()) {
        empty.push_back(n);
      }
      if (HoldsLowerCase(name)) {
        lower_case.push_back(n);
      }
      const PageLoss loss = page.Of({record, kUserRecordLength});
      if (loss.line_breaks) {
        line_ends.push_back(n);
      }
      if (loss.cut) {
        unshown.push_back(n);
      }
    });
    file.Close();
  } catch (const Failure& failure) {
    report.Unreadable(failure);
    return false;
  }
  if (!lower_case.empty()) {
    report.Attention(kUserFile + ": " + Records(lower_case, kLowerCaseTail));
  }
  if (!line_ends.empty()) {
    report.Attention(kUserFile + ": " + Records(line_ends, kLineEndTail));
  }
  if (!empty.empty()) {
    report.Note(kUserFile + ": " + Records(empty, kEmptyTail));
  }
  if (!unshown.empty()) {
    report.Note(kUserFile + ": " + Records(unshown, kUnshownTail));
  }
  return true;
}

// Every name held by more than one record, in the order of their first: only the first is
// ever found by name.
void TellSameNames(Report& report, const RecordNames& users, const NameComparison& names) {
  for (size_t i = 0; i < names.same_name_in_first.size(); ++i) {
    const std::span<const int> numbers = names.same_name_in_first[i];
    report.Attention(kUserFile + ": " + std::string(kSameNameHead) +
                     report.Text(users.Trimmed(numbers.front())) + std::string(kSameNameMiddle) +
                     RecordList(numbers) + std::string(kSameNameTail) +
                     std::to_string(numbers.front()) + std::string(kSameNameEnd));
  }
}

// The players of the backup that the user file no longer holds: what RESTORE would bring back.
void TellBackup(Report& report, const RecordNames& backup, const std::vector<int>& gone) {
  if (gone.empty()) {
    return;
  }
  std::string text = kBackupFile + " " + std::string(kBackupHoldsHead) +
                     Counted(static_cast<int64_t>(gone.size()), kPlayersUnit) +
                     std::string(kBackupHoldsMiddle);
  const size_t shown = std::min(gone.size(), kShownNames);
  for (size_t i = 0; i < shown; ++i) {
    text += i == 0 ? "" : ", ";
    text += report.Text(backup.Trimmed(gone[i]));
  }
  if (gone.size() > shown) {
    text += AndMore(gone.size() - shown);
  }
  report.Note(text + std::string(kBackupHoldsTail));
}

// The user file's records, and beside them yesterday's copy and the backup.
void CheckRecords(Session& session, Report& report, const FileShape& users,
                  const FileShape& yesterday, const FileShape& backup) {
  RecordNames user_names;
  const bool users_read = users.readable && CheckUserRecords(session, report, users, user_names);
  // Records that hold another player today than yesterday: RESET refuses them.
  std::vector<int> differ;
  int n = 0;
  const SideFile yesterday_file =
      ReadSideFile(session, kPreviousDayFile, yesterday, [&](const uint8_t* record) {
        if (++n <= static_cast<int>(user_names.size()) && !user_names.Empty(n)) {
          const RecordNames::Padded then = RecordNames::PaddedOf(record);
          if (then[0] != '\0' && then != user_names.padded(n)) {
            differ.push_back(n);
          }
        }
      });
  RecordNames backup_names;
  backup_names.Reserve(static_cast<size_t>(std::min<int64_t>(backup.records, INT32_MAX)));
  const SideFile backup_file = ReadSideFile(
      session, kBackupFile, backup, [&](const uint8_t* record) { backup_names.Add(record); });
  if (!users_read) {
    yesterday_file.Finish(report);
    backup_file.Finish(report);
    return;
  }
  const NameComparison names = CompareNames(user_names, backup_names);
  TellSameNames(report, user_names, names);
  if (backup_file.Finish(report)) {
    TellBackup(report, backup_names, names.second_only);
  }
  if (yesterday_file.Finish(report) && !differ.empty()) {
    report.Note(Records(differ, kYesterdayTail));
  }
}

// The champion record and the top-ten list as EXPORT puts them on their pages, and whether the
// page shows them whole; a failure to read is told, and the report goes on.
void CheckChampionFile(Session& session, Report& report, const FileShape& shape) {
  if (!shape.present) {
    report.Note(kChampionFile + " " + std::string(kMissingChampion));
    return;
  }
  if (!shape.readable) {
    return;
  }
  if (shape.size != static_cast<int64_t>(kChampionRecordLength)) {
    report.Attention(kChampionFile + ": " + std::string(kChampionNotOne));
  }
  ChampionRecord champions;
  try {
    RecordFile file(session.fs, kChampionFile, kChampionRecordLength, OpenMode::kReadOnly);
    file.Read(1, champions);
    file.Close();
  } catch (const Failure& failure) {
    report.Unreadable(failure);
    return;
  }
  if (PageLossScanner(PageKind::kChampion).Of(champions.bytes())) {
    report.Note(kChampionFile + ": " + std::string(kUnshownChampion));
  }
}

void CheckTopTenFile(Session& session, Report& report, const FileShape& shape) {
  if (!shape.present) {
    report.Note(kTopTenFile + " " + std::string(kMissingTopTen));
    return;
  }
  if (!shape.readable) {
    return;
  }
  if (shape.partial_bytes > 0) {
    report.Attention(kTopTenFile + ": " + std::string(kTopTenNotWhole));
  }
  TopTenList shown;
  try {
    RecordFile file(session.fs, kTopTenFile, kTopTenEntryLength, OpenMode::kReadOnly);
    TopTenEntry entry;
    for (int rank = 1; rank <= kTopTenRanks; ++rank) {
      ReadShownTopTenRank(file, rank, entry, shown);
    }
    file.Close();
  } catch (const Failure& failure) {
    report.Unreadable(failure);
    return;
  }
  if (PageLossScanner(PageKind::kTopTen, static_cast<size_t>(shape.size)).Of(shown.bytes())) {
    report.Note(kTopTenFile + ": " + std::string(kUnshownTopTen));
  }
}

// Temporary files of runs that were killed. While another run holds the folder they may be its
// own, and are not called leftovers. A run may also start or end while CHECK reads the folder:
// a file is a leftover only when no run holds the folder after it was listed and it is still
// there, so that an export begun after the first look is not taken for an interrupted one.
void CheckLeftovers(Session& session, Report& report, bool folder_busy) {
  struct Kind {
    std::string_view extension;
    std::string_view what;
  };
  const Kind kinds[] = {{kBackupInWaitingExtension, kLeftoverBackup},
                        {kNewUserFileExtension, kLeftoverUserFile},
                        {kPageInWaitingExtension, kLeftoverPage}};
  struct Found {
    std::string name;
    std::string_view what;
  };
  std::vector<Found> found;
  for (const Kind& kind : kinds) {
    for (std::string& name : TemporaryFiles(session.fs, kind.extension)) {
      found.push_back({std::move(name), kind.what});
    }
  }
  if (found.empty()) {
    return;
  }
  const bool busy = folder_busy || FolderHolder(session).has_value();
  for (const Found& file : found) {
    if (busy) {
      report.Note(file.name + " " + std::string(kOtherRunsFile));
    } else if (session.fs.LinkStat(file.name)) {
      report.Attention(file.name + " " + std::string(file.what));
    }  // else its run has ended since the listing, and took it away
  }
}

// Never takes the folder's lock, not even for a moment: a writing run started then would find
// the folder busy. The lock table or the lock file tells whether another run holds it.
bool FolderBusy(Session& session) {
  const std::optional<FolderLock> holder = FolderHolder(session);
  if (!holder) {
    return false;
  }
  Tell(session.console, HolderLine(*holder));
  WriteLine(session.console, kBusyMeaning);
  return true;
}

}  // namespace

Outcome CheckFolder(Session& session, std::string_view /*argument*/) {
  Console& console = session.console;
  Report report(console);
  Tell(console, kChecking);
  const bool busy = FolderBusy(session);

  WriteLine(console);
  const FileShape users = ShapeOf(session, report, kUserFile, kUserRecordLength);
  const FileShape yesterday = ShapeOf(session, report, kPreviousDayFile, kUserRecordLength);
  const FileShape backup = ShapeOf(session, report, kBackupFile, kUserRecordLength);
  const FileShape champions = ShapeOf(session, report, kChampionFile, kChampionRecordLength);
  const FileShape top_ten = ShapeOf(session, report, kTopTenFile, kTopTenEntryLength);
  TellShape(console, users, kUserFile, kUserRole, kRecordsUnit);
  TellShape(console, yesterday, kPreviousDayFile, kYesterdayRole, kRecordsUnit);
  TellShape(console, backup, kBackupFile, kBackupRole, kRecordsUnit);
  TellShape(console, champions, kChampionFile, kChampionRole, kRecordsUnit);
  TellShape(console, top_ten, kTopTenFile, kTopTenRole, kEntriesUnit);

  CheckUserFileShape(report, users);
  CheckRecords(session, report, users, yesterday, backup);
  if (!yesterday.present) {
    report.Note(kPreviousDayFile + " " + std::string(kMissingYesterday));
  }
  if (!backup.present) {
    report.Note(kBackupFile + " " + std::string(kMissingBackup));
  }
  CheckLeftovers(session, report, busy);
  CheckChampionFile(session, report, champions);
  CheckTopTenFile(session, report, top_ten);

  report.Close();
  if (report.unreadable() > 0) {
    return Outcome::kIncomplete;
  }
  return report.attention() > 0 ? Outcome::kNeedsAttention : Outcome::kDone;
}

}  // namespace kvmaint
