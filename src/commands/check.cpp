#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_texts.h"
#include "commands/commands.h"
#include "data/data_files.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "run/console_ops.h"
#include "run/folder_lock.h"

namespace kvmaint {

namespace {

// A stored name as the lookup by name compares it: trimmed, at most the field's 30 bytes.
struct NameKey {
  std::array<char, 30> bytes{};
  uint8_t length = 0;
  std::string_view view() const { return {bytes.data(), length}; }
  friend bool operator<(const NameKey& a, const NameKey& b) { return a.view() < b.view(); }
  friend bool operator==(const NameKey& a, const NameKey& b) { return a.view() == b.view(); }
};

NameKey KeyOf(std::string_view stored) {
  NameKey key;
  std::string_view trimmed = TrimBlanksAndNuls(stored);
  key.length = static_cast<uint8_t>(std::min(trimmed.size(), key.bytes.size()));
  std::copy_n(trimmed.begin(), key.length, key.bytes.begin());
  return key;
}

bool HoldsLineEnd(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\x1A", 3)) != std::string_view::npos;
}

bool HoldsLowerCase(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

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

std::string Counted(int64_t count, Noun noun) {
  return std::to_string(count) + " " + std::string(count == 1 ? noun.one : noun.many);
}

// Record numbers as the report gives them: runs joined ("#5-#9"), at most a line's worth.
std::string RecordList(const std::vector<int>& numbers) {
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
    WriteLine(console_, std::string(kAttentionMark) + text);
    ++attention_;
  }
  void Note(const std::string& text) {
    WriteLine(console_, std::string(kNoteMark) + text);
    ++notes_;
  }
  // The failure line as every command gives it, on standard error; the report goes on.
  void Unreadable(const Failure& failure) {
    console_.WriteError(std::string("kvmaint: ") + failure.what());
    ++unreadable_;
  }
  // A stored text as the report shows it: on a terminal by the display rule, elsewhere with its
  // control bytes escaped, so that no stored line end can break a line of the report.
  std::string Text(std::string_view stored) const {
    if (console_.ShowsOnTerminal()) {
      return Shown(console_, stored);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (char c : stored) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F || c == '\\') {
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
      } else {
        text += c;
      }
    }
    return text;
  }

  int attention() const { return attention_; }
  int notes() const { return notes_; }
  int unreadable() const { return unreadable_; }

 private:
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
    line += std::to_string(shape.size) + " " + std::string(kBytes) + ", " +
            Counted(shape.records, unit);
    if (shape.partial_bytes > 0) {
      line += ", " + std::to_string(shape.partial_bytes) + " " + std::string(kBytesOfAPartial);
    }
  }
  WriteLine(console, line);
}

// Reads every whole record of a user-format file once, in order, handing each to `visit`.
// Records past the format's numbering are read too: the game may still hold them. False, after
// the failure line, when the file could not be read to its end.
template <typename Visit>
bool ScanUserFile(Session& session, Report& report, const std::string& name, const FileShape& shape,
                  Visit visit) {
  if (!shape.readable) {
    return false;
  }
  try {
    RecordFile records(session.fs, name, kUserRecordLength, OpenMode::kReadOnly);
    RecordScanner scanner(records);
    UserRecord user;
    for (int64_t n = 1; n <= shape.records; ++n) {
      scanner.Read(static_cast<int>(n), user);
      visit(static_cast<int>(n), user);
    }
    records.Close();
  } catch (const Failure& failure) {
    report.Unreadable(failure);
    return false;
  }
  return true;
}

void CheckUserFileShape(Report& report, const FileShape& shape) {
  if (shape.partial_bytes > 0) {
    report.Attention(kUserFile + ": " + std::string(kPartialHead) +
                     std::to_string(shape.partial_bytes) + std::string(kPartialMiddle) +
                     std::to_string(shape.records) + std::string(kPartialTail));
  }
  if (shape.records > INT16_MAX) {
    report.Attention(kUserFile + ": " + std::to_string(shape.records) + std::string(kBeyondFormat));
  }
}

// Reads the user file: the names for the comparisons after, and what each record holds wrong.
std::optional<std::vector<NameKey>> CheckUserRecords(Session& session, Report& report,
                                                     const FileShape& shape) {
  std::vector<NameKey> names;
  names.reserve(static_cast<size_t>(shape.records));
  std::vector<int> lower_case;
  std::vector<int> line_ends;
  std::vector<int> empty;
  const bool read =
      ScanUserFile(session, report, kUserFile, shape, [&](int n, const UserRecord& user) {
        const NameKey key = KeyOf(user.FullName());
        names.push_back(key);
        if (key.length == 0) {
          empty.push_back(n);
        }
        if (HoldsLowerCase(key.view())) {
          lower_case.push_back(n);
        }
        if (HoldsLineEnd(user.FullName()) || HoldsLineEnd(user.LastPlayDate())) {
          line_ends.push_back(n);
        }
      });
  if (!read) {
    return std::nullopt;
  }
  if (!lower_case.empty()) {
    report.Attention(kUserFile + ": " + std::string(kLowerCaseHead) + RecordList(lower_case) +
                     std::string(kLowerCaseTail));
  }
  if (!line_ends.empty()) {
    report.Attention(kUserFile + ": " + std::string(kLineEndHead) + RecordList(line_ends) +
                     std::string(kLineEndTail));
  }
  if (!empty.empty()) {
    report.Note(kUserFile + ": " + std::string(kEmptyHead) + RecordList(empty) +
                std::string(kEmptyTail));
  }
  return names;
}

// Every name held by more than one record: only the first is ever found by name.
void CheckSameNames(Report& report, const std::vector<NameKey>& names) {
  std::vector<int> order;
  order.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].length > 0) {
      order.push_back(static_cast<int>(i));
    }
  }
  auto name_of = [&names](int i) -> const NameKey& { return names[static_cast<size_t>(i)]; };
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return name_of(a) < name_of(b); });
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1;
    while (j < order.size() && name_of(order[j]) == name_of(order[i])) {
      ++j;
    }
    if (j - i > 1) {
      std::vector<int> numbers;
      for (size_t k = i; k < j; ++k) {
        numbers.push_back(order[k] + 1);
      }
      report.Attention(kUserFile + ": " + std::string(kSameNameHead) +
                       report.Text(name_of(order[i]).view()) + std::string(kSameNameMiddle) +
                       RecordList(numbers) + std::string(kSameNameTail) +
                       std::to_string(numbers.front()) + std::string(kSameNameEnd));
    }
    i = j;
  }
}

// The players of the backup that the user file no longer holds: what RESTORE would bring back.
void CompareBackup(Session& session, Report& report, const FileShape& shape,
                   const std::vector<NameKey>& user_names) {
  std::vector<NameKey> present = user_names;
  std::sort(present.begin(), present.end());
  std::vector<std::string> gone;
  size_t count = 0;
  const bool read =
      ScanUserFile(session, report, kBackupFile, shape, [&](int, const UserRecord& user) {
        const NameKey key = KeyOf(user.FullName());
        if (key.length > 0 && !std::binary_search(present.begin(), present.end(), key)) {
          if (gone.size() < kShownNames) {
            gone.push_back(report.Text(key.view()));
          }
          ++count;
        }
      });
  if (!read || count == 0) {
    return;
  }
  std::string text = kBackupFile + " " + std::string(kBackupHoldsHead) +
                     Counted(static_cast<int64_t>(count), kPlayersUnit) +
                     std::string(kBackupHoldsMiddle);
  for (size_t i = 0; i < gone.size(); ++i) {
    text += i == 0 ? "" : ", ";
    text += gone[i];
  }
  if (count > gone.size()) {
    text += AndMore(count - gone.size());
  }
  report.Note(text + std::string(kBackupHoldsTail));
}

// Records that hold another player today than yesterday: RESET refuses them.
void CompareYesterday(Session& session, Report& report, const FileShape& shape,
                      const std::vector<NameKey>& user_names) {
  std::vector<int> differ;
  const bool read =
      ScanUserFile(session, report, kPreviousDayFile, shape, [&](int n, const UserRecord& user) {
        if (static_cast<size_t>(n) > user_names.size()) {
          return;
        }
        const NameKey then = KeyOf(user.FullName());
        const NameKey& now = user_names[static_cast<size_t>(n) - 1];
        if (then.length > 0 && now.length > 0 && !(then == now)) {
          differ.push_back(n);
        }
      });
  if (read && !differ.empty()) {
    report.Note(std::string(kYesterdayHead) + RecordList(differ) + std::string(kYesterdayTail));
  }
}

void CheckChampionFile(Report& report, const FileShape& shape) {
  if (!shape.present) {
    report.Note(kChampionFile + " " + std::string(kMissingChampion));
  } else if (shape.readable && shape.size != static_cast<int64_t>(kChampionRecordLength)) {
    report.Attention(kChampionFile + ": " + std::string(kChampionNotOne));
  }
}

void CheckTopTenFile(Report& report, const FileShape& shape) {
  if (!shape.present) {
    report.Note(kTopTenFile + " " + std::string(kMissingTopTen));
  } else if (shape.readable && shape.partial_bytes > 0) {
    report.Attention(kTopTenFile + ": " + std::string(kTopTenNotWhole));
  }
}

// Temporary files of runs that were killed. While another run holds the folder they may be its
// own, and are not called leftovers.
void CheckLeftovers(Session& session, Report& report, bool folder_busy) {
  struct Kind {
    std::string_view extension;
    std::string_view what;
  };
  const Kind kinds[] = {{kBackupInWaitingExtension, kLeftoverBackup},
                        {kNewUserFileExtension, kLeftoverUserFile},
                        {kPageInWaitingExtension, kLeftoverPage}};
  for (const Kind& kind : kinds) {
    for (const std::string& name : TemporaryFiles(session.fs, kind.extension)) {
      if (folder_busy) {
        report.Note(name + " " + std::string(kOtherRunsFile));
      } else {
        report.Attention(name + " " + std::string(kind.what));
      }
    }
  }
}

// Tries the folder's lock and lets it go at once: the check itself keeps nobody out.
bool FolderBusy(Session& session) {
  const FolderLock lock = session.fs.LockFolder();
  switch (lock.state) {
    case FolderLock::State::kHeld:
      session.fs.UnlockFolder();
      return false;
    case FolderLock::State::kBusy:
      Tell(session.console, HolderLine(lock));
      WriteLine(session.console, kBusyMeaning);
      return true;
    case FolderLock::State::kUnsupported:
      return false;
  }
  return false;
}

}  // namespace

void CheckFolder(Session& session, std::string_view /*argument*/) {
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

  WriteLine(console);
  CheckUserFileShape(report, users);
  std::optional<std::vector<NameKey>> names = CheckUserRecords(session, report, users);
  if (names) {
    CheckSameNames(report, *names);
    CompareBackup(session, report, backup, *names);
    CompareYesterday(session, report, yesterday, *names);
  }
  if (!yesterday.present) {
    report.Note(kPreviousDayFile + " " + std::string(kMissingYesterday));
  }
  if (!backup.present) {
    report.Note(kBackupFile + " " + std::string(kMissingBackup));
  }
  CheckLeftovers(session, report, busy);
  CheckChampionFile(report, champions);
  CheckTopTenFile(report, top_ten);

  Tell(console, std::string(kClosingHead) + std::to_string(report.attention()) +
                    std::string(kClosingAttention) + std::to_string(report.notes()) +
                    std::string(kClosingNotes) + std::to_string(report.unreadable()) +
                    std::string(kClosingUnreadable));
  // Exit status 1 when the report is incomplete, else 2 when something needs the operator.
  session.exit_status = report.unreadable() > 0 ? 1 : report.attention() > 0 ? 2 : 0;
}

}  // namespace kvmaint
