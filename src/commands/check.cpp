#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check_texts.h"
#include "commands/commands.h"
#include "data/byte_vectors.h"
#include "data/data_files.h"
#include "data/name_key.h"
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

using UserRecords = RecordCursor<kUserRecordLength>;

// Whether the key's name holds any of a to z.
bool HoldsLowerCase(const NameKey& key) {
  U8x16 lower{};
  for (size_t i = 0; i < key.bytes.size(); i += 16) {
    lower |= Below(LoadVector<U8x16>(key.bytes.data() + i) - 'a', EveryByte('z' - 'a' + 1));
  }
  return AnySet(lower);
}

// For each name of the user file the last record that holds it, and for each record whose name
// an earlier one holds the last such one. It keeps no name: the rare one it must compare, where
// two names' hash bits agree, is read from the user file again.
class NameIndex {
 public:
  NameIndex(RecordFile& users, size_t records)
      : users_(users), index_bits_(static_cast<uint32_t>(std::bit_width(records))) {
    size_t capacity = 16;
    while (capacity < 2 * records) {
      capacity *= 2;
    }
    slots_.assign(capacity, 0);
    slot_mask_ = capacity - 1;
  }

  // Names are added a few records at a time, as the scan reads them: each record's key is
  // noted when the scan comes to it, and its slot fetched meanwhile, for the slots of a full
  // file do not fit the processor's nearest caches; a few records on, the names noted take
  // their slots, and the rest at Place, which must come before the records move.
  void Note(const NameKey& key, const uint8_t* record) {
    noted_[noted_count_++] = {key.Hash(), record, key.length() > 0};
    __builtin_prefetch(&slots_[static_cast<size_t>(noted_[noted_count_ - 1].hash) & slot_mask_], 1);
    if (noted_count_ == kMostNoted) {
      Place();
    }
  }
  void Place() {
    for (size_t i = 0; i < noted_count_; ++i, ++size_) {
      if (noted_[i].named) {  // an empty name is held by no one
        Place(noted_[i].hash, noted_[i].record);
      }
    }
    noted_count_ = 0;
  }

  size_t size() const { return size_; }
  // Record `index`'s key, read from the user file now.
  NameKey key(size_t index) const {
    UserRecord record;
    users_.Read(static_cast<int>(index) + 1, record);
    return KeyOf(
        {reinterpret_cast<const char*>(record.bytes().data()) + UserRecord::kFullName, 30});
  }
  // The record before `index` that holds its name, or -1.
  int32_t Earlier(size_t index) const {
    const auto at = std::lower_bound(
        earlier_.begin(), earlier_.end(), index,
        [](const std::pair<size_t, int32_t>& repeat, size_t i) { return repeat.first < i; });
    return at != earlier_.end() && at->first == index ? at->second : -1;
  }
  // The last record that holds the name, or -1.
  int32_t Last(const NameKey& key) const {
    return static_cast<int32_t>(IndexIn(slots_[Position(key.Hash(), [&key] { return key; })])) - 1;
  }
  // The first record of each name that more than one record holds, in order.
  std::vector<size_t> FirstsOfRepeats() const {
    std::vector<size_t> firsts;
    for (const auto& [index, earlier] : earlier_) {
      if (Earlier(static_cast<size_t>(earlier)) < 0) {
        firsts.push_back(static_cast<size_t>(earlier));
      }
    }
    std::sort(firsts.begin(), firsts.end());
    firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
    return firsts;
  }

 private:
  struct Noted {
    uint64_t hash;
    const uint8_t* record;
    bool named;
  };
  static constexpr size_t kMostNoted = 16;

  // A slot holds the record index + 1 in its low index_bits_, or 0 for none, and above them
  // bits of its name's hash: a name is compared only with those whose bits agree with its own.
  uint32_t IndexIn(uint32_t slot) const { return slot & IndexMask(); }
  uint32_t IndexMask() const { return static_cast<uint32_t>((uint64_t{1} << index_bits_) - 1); }
  uint32_t HashBits(uint64_t hash) const {
    return static_cast<uint32_t>(hash >> 32) & ~IndexMask();
  }

  // Record size_'s name, of this hash, at `record`. Inline, as Position: called for every
  // record.
  [[gnu::always_inline]] void Place(uint64_t hash, const uint8_t* record) {
    uint32_t& slot = slots_[Position(hash, [record] { return KeyOfRecordName(record); })];
    if (slot != 0) {
      earlier_.emplace_back(size_, static_cast<int32_t>(IndexIn(slot)) - 1);
    }
    slot = HashBits(hash) | static_cast<uint32_t>(size_ + 1);
  }

  // Where the slot of the name of this hash is: the one that holds it, or the empty one it
  // would take. `key` makes the name's key, which only a name of the same hash bits needs.
  template <typename MakeKey>
  [[gnu::always_inline]] size_t Position(uint64_t hash, MakeKey key) const {
    const size_t mask = slot_mask_;
    const uint32_t bits = HashBits(hash);
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
      const uint32_t slot = slots_[i];
      if (slot == 0 || ((slot & ~IndexMask()) == bits && this->key(IndexIn(slot) - 1) == key())) {
        return i;
      }
    }
  }

  RecordFile& users_;
  uint32_t index_bits_;  // enough for the number of records; a record number is an int
  size_t size_ = 0;
  // For each record whose name an earlier one holds, in order, the last such earlier one.
  std::vector<std::pair<size_t, int32_t>> earlier_;
  std::vector<uint32_t> slots_;
  size_t slot_mask_ = 0;
  std::array<Noted, kMostNoted> noted_{};  // not yet placed
  size_t noted_count_ = 0;
};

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

std::string_view NameOf(const uint8_t* record) {
  return {reinterpret_cast<const char*>(record) + UserRecord::kFullName, 30};
}

// A user-format file read record by record beside the user file. Records past the format's
// numbering are read too: the game may still hold them. A failure to read is kept, to be told
// where the report comes to the file, and ends its reading.
class SideFile {
 public:
  SideFile(Session& session, const std::string& name, const FileShape& shape) {
    if (!shape.readable) {
      return;  // told already, by its shape
    }
    try {
      file_.emplace(session.fs, name, kUserRecordLength, OpenMode::kReadOnly);
      records_.emplace(*file_, static_cast<int>(std::min<int64_t>(shape.records, INT32_MAX)));
      reading_ = true;
    } catch (const Failure& failure) {
      failure_ = failure;
    }
  }
  // The next record, from the first on, or nullptr where the file has no more (or no more it
  // can read). Inline: asked for every record.
  const uint8_t* Next() {
    if (!reading_) {
      return nullptr;
    }
    try {
      if (const uint8_t* record = records_->Next().record) {
        return record;
      }
    } catch (const Failure& failure) {
      failure_ = failure;
    }
    reading_ = false;
    return nullptr;
  }
  // Closes the file; whether it was read as far as it was asked, after its failure line where
  // it was not.
  bool Finish(Report& report) {
    if (file_ && !failure_) {
      try {
        records_.reset();
        file_->Close();
      } catch (const Failure& failure) {
        failure_ = failure;
      }
    }
    if (failure_) {
      report.Unreadable(*failure_);
      return false;
    }
    return file_.has_value();
  }

 private:
  std::optional<RecordFile> file_;
  std::optional<UserRecords> records_;
  bool reading_ = false;
  std::optional<Failure> failure_;
};

// Yesterday's copy and the backup, read in step with the user file, each record compared with
// the user record of its number while that is at hand: no name of the user file is kept.
class SideFiles {
 public:
  SideFiles(Session& session, const FileShape& yesterday, const FileShape& backup)
      : yesterday_(session, kPreviousDayFile, yesterday), backup_(session, kBackupFile, backup) {}

  // User record n (from 1), just read, its key, and the user record before it (nullptr for
  // the first).
  void Compare(int64_t n, const uint8_t* user, const NameKey& key, const uint8_t* user_before) {
    if (const uint8_t* then = yesterday_.Next()) {
      // Another player at the same number, which RESET refuses.
      if (!SameStoredName(then, user)) {
        const NameKey then_key = KeyOf(NameOf(then));
        if (then_key.length() > 0 && key.length() > 0 && !(then_key == key)) {
          differ_.push_back(static_cast<int>(n));
        }
      }
    }
    // A backup is mostly the user file with one record more: the same name at the same number,
    // or at the number before, needs no look into the index.
    if (const uint8_t* old = backup_.Next()) {
      if (!SameStoredName(old, user) &&
          !(user_before != nullptr && SameStoredName(old, user_before))) {
        LookUpLater(old);
      }
    }
  }
  // After the user file's last record (`users` of them, the last of which holds `last_name`):
  // the rest of the backup, and the names looked up in the whole index.
  void Finish(int64_t users, const std::array<char, 30>& last_name, const NameIndex& index) {
    int64_t n = users + 1;
    for (const uint8_t* old = backup_.Next(); old != nullptr; old = backup_.Next(), ++n) {
      if (!(n == users + 1 && users > 0 &&
            std::memcmp(NameOf(old).data(), last_name.data(), last_name.size()) == 0)) {
        LookUpLater(old);
      }
    }
    for (const NameKey& key : look_up_) {
      if (index.Last(key) < 0) {
        gone_.push_back(key);
      }
    }
  }

  // Records that hold another player today than yesterday: RESET refuses them.
  void TellYesterday(Report& report) {
    if (yesterday_.Finish(report) && !differ_.empty()) {
      report.Note(std::string(kYesterdayHead) + RecordList(differ_) + std::string(kYesterdayTail));
    }
  }
  // The players of the backup that the user file no longer holds: what RESTORE would bring
  // back.
  void TellBackup(Report& report) {
    if (!backup_.Finish(report) || gone_.empty()) {
      return;
    }
    std::string text = kBackupFile + " " + std::string(kBackupHoldsHead) +
                       Counted(static_cast<int64_t>(gone_.size()), kPlayersUnit) +
                       std::string(kBackupHoldsMiddle);
    const size_t shown = std::min(gone_.size(), kShownNames);
    for (size_t i = 0; i < shown; ++i) {
      text += i == 0 ? "" : ", ";
      text += report.Text(gone_[i].view());
    }
    if (gone_.size() > shown) {
      text += AndMore(gone_.size() - shown);
    }
    report.Note(text + std::string(kBackupHoldsTail));
  }
  // When the user file could not be read, nothing is compared; failures are still told.
  void TellFailures(Report& report) {
    yesterday_.Finish(report);
    backup_.Finish(report);
  }

 private:
  void LookUpLater(const uint8_t* old) {
    const NameKey key = KeyOf(NameOf(old));
    if (key.length() > 0) {
      look_up_.push_back(key);
    }
  }

  SideFile yesterday_;
  SideFile backup_;
  std::vector<int> differ_;
  std::vector<NameKey> look_up_;  // the backup's names not found near their places
  std::vector<NameKey> gone_;
};

// Reads the user file, and the other two beside it: what each record holds wrong, and the index
// of its names, which the user file, open while it is used, answers. False, after the failure
// line, when the file could not be read to its end.
bool CheckUserRecords(Report& report, const FileShape& shape, RecordFile& users, NameIndex& names,
                      SideFiles& side) {
  constexpr int kTestedTogether = 32;
  PageLossScanner page(PageKind::kUser);
  std::vector<int> lower_case;
  std::vector<int> line_ends;
  std::vector<int> empty;
  std::vector<int> unshown;
  int64_t read = 0;
  std::array<char, 30> last_name{};
  try {
    RecordScanner scanner(users);
    while (read < shape.records) {
      const RecordScanner::Run run = scanner.From(static_cast<int>(read + 1));
      if (run.count == 0) {
        break;  // the file was cut short meanwhile
      }
      const int count = static_cast<int>(std::min<int64_t>(run.count, shape.records - read));
      bool shown_whole = false;  // the records from the last test of some together on
      for (int i = 0; i < count; ++i) {
        const uint8_t* record = run.records + static_cast<size_t>(i) * kUserRecordLength;
        if (i % kTestedTogether == 0) {
          // A few records at a time, so that one that loses something costs only a few a
          // test of their own.
          shown_whole = page.NoneLose(
              record, static_cast<size_t>(std::min(kTestedTogether, count - i)), kUserRecordLength);
        }
        const int n = static_cast<int>(read) + i + 1;
        const NameKey key = KeyOfRecordName(record);
        if (key.length() == 0) {
          empty.push_back(n);
        }
        if (HoldsLowerCase(key)) {
          lower_case.push_back(n);
        }
        const PageLoss loss = shown_whole ? PageLoss{} : page.Of({record, kUserRecordLength});
        if (loss.line_breaks) {
          line_ends.push_back(n);
        }
        if (loss.cut) {
          unshown.push_back(n);
        }
        names.Note(key, record);
        side.Compare(n, record, key, i > 0 ? record - kUserRecordLength : run.before);
      }
      names.Place();
      read += count;
      std::memcpy(last_name.data(),
                  NameOf(run.records + static_cast<size_t>(count - 1) * kUserRecordLength).data(),
                  last_name.size());
    }
  } catch (const Failure& failure) {
    report.Unreadable(failure);
    return false;
  }
  side.Finish(read, last_name, names);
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
  if (!unshown.empty()) {
    report.Note(kUserFile + ": " + std::string(kUnshownHead) + RecordList(unshown) +
                std::string(kUnshownTail));
  }
  return true;
}

// Every name held by more than one record, in the order of their first: only the first is
// ever found by name.
void CheckSameNames(Report& report, const NameIndex& names) {
  for (size_t first : names.FirstsOfRepeats()) {
    const NameKey key = names.key(first);
    std::vector<int> numbers;
    for (int32_t at = names.Last(key); at >= 0; at = names.Earlier(static_cast<size_t>(at))) {
      numbers.push_back(at + 1);
    }
    if (numbers.size() < 2) {
      continue;  // the game wrote the record meanwhile
    }
    std::reverse(numbers.begin(), numbers.end());
    report.Attention(kUserFile + ": " + std::string(kSameNameHead) + report.Text(key.view()) +
                     std::string(kSameNameMiddle) + RecordList(numbers) +
                     std::string(kSameNameTail) + std::to_string(numbers.front()) +
                     std::string(kSameNameEnd));
  }
}

// The user file's records, and beside them yesterday's copy and the backup.
void CheckRecords(Session& session, Report& report, const FileShape& users,
                  const FileShape& yesterday, const FileShape& backup) {
  SideFiles side(session, yesterday, backup);
  if (!users.readable) {
    side.TellFailures(report);
    return;
  }
  try {
    RecordFile file(session.fs, kUserFile, kUserRecordLength, OpenMode::kReadOnly);
    NameIndex names(file, static_cast<size_t>(users.records));
    if (!CheckUserRecords(report, users, file, names, side)) {
      side.TellFailures(report);
      return;
    }
    CheckSameNames(report, names);
    side.TellBackup(report);
    side.TellYesterday(report);
    file.Close();
  } catch (const Failure& failure) {
    report.Unreadable(failure);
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

  Tell(console, std::string(kClosingHead) + std::to_string(report.attention()) +
                    std::string(kClosingAttention) + std::to_string(report.notes()) +
                    std::string(kClosingNotes) + std::to_string(report.unreadable()) +
                    std::string(kClosingUnreadable));
  // Exit status 1 when the report is incomplete, else 2 when something needs the operator.
  session.exit_status = report.unreadable() > 0 ? 1 : report.attention() > 0 ? 2 : 0;
}

}  // namespace kvmaint
