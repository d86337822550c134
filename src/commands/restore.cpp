#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "data/data_files.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "former_user_file.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "run/console_ops.h"

namespace kvmaint {

namespace {

constexpr std::string_view kAborted = "Restore Aborted, Nothing Changed.";
constexpr std::string_view kQuestion = "Restore KARVELON.OLD As KARVELON.DAT [Y]es / [N]o";
// "<file>" + one of these, then kAborted.
constexpr std::string_view kNotFound = " Not Found: There Is No Deletion To Undo.";
constexpr std::string_view kUserFileNotFound = " Not Found: Nothing To Exchange The Backup With.";
constexpr std::string_view kIsALink = " Is A Link, Not A File Of Its Own.";
constexpr std::string_view kNotAFile = " Is Not A Regular File.";
constexpr std::string_view kNotWhole = " Does Not Hold Whole Records.";
constexpr std::string_view kBeyondFormat = " Holds More Than The 32767 Records Its Format Allows.";
constexpr std::string_view kChangedMeanwhile =
    " Changed While Restoring, Nothing Changed. Run It Again.";
// "<file>: <n> Records, Last Changed <YYYY-MM-DD HH:MM:SS>"
constexpr std::string_view kRecords = " Records, Last Changed ";
// kBackHead + names, and kGoneHead + names: the players the exchange brings back or takes away.
constexpr std::string_view kBackHead = "Back In KARVELON.DAT After The Restore: ";
constexpr std::string_view kGoneHead = "No Longer In KARVELON.DAT After The Restore: ";
constexpr std::string_view kAndMore = " And ";
constexpr std::string_view kMore = " More";
constexpr std::string_view kNone = "Nobody";
// "<n>" + kDiffering
constexpr std::string_view kDiffering = " Records At The Same Number Differ Between The Two Files.";
constexpr std::string_view kWarning[] = {
    "Every Change Made To KARVELON.DAT Since The Deletion Will Be Undone.",
    "Stop The Game Before You Answer, So That It Writes To Neither File.",
};
constexpr std::string_view kDone[] = {
    "KARVELON.OLD Has Been Restored As KARVELON.DAT.",
    "The Former KARVELON.DAT Is Now KARVELON.OLD: RESTORE Again Undoes This Restore.",
};
constexpr size_t kShownNames = 18;  // a screen's worth, the rest counted

// The user-format file as RESTORE needs it: a regular file of whole records, within the
// format. Its refusal text when it is not.
std::optional<std::string> Refusal(FileSystem& fs, const std::string& name,
                                   std::string_view missing) {
  std::optional<FileInfo> entry = fs.LinkStat(name);
  if (!entry) {
    return name + std::string(missing);
  }
  if (entry->IsSymbolicLink()) {
    return name + std::string(kIsALink);
  }
  if (!entry->IsRegular()) {
    return name + std::string(kNotAFile);
  }
  if (entry->size % static_cast<int64_t>(kUserRecordLength) != 0) {
    return name + std::string(kNotWhole);
  }
  if (entry->size / static_cast<int64_t>(kUserRecordLength) > INT16_MAX) {
    return name + std::string(kBeyondFormat);
  }
  return std::nullopt;
}

// A stored name as it lies in its record: a full file has 32,767 of them in each of the two
// files, and comparing the 30 bytes as they are is the quick way to find one in place.
struct Name {
  std::array<char, 30> raw{};
  std::string_view view() const { return TrimBlanksAndNuls({raw.data(), raw.size()}); }
  bool empty() const { return (raw[0] == ' ' || raw[0] == '\0') && view().empty(); }
  friend bool operator==(const Name&, const Name&) = default;
};

Name NameOf(const uint8_t* record) {
  Name name;
  std::memcpy(name.raw.data(), record, name.raw.size());
  return name;
}

// What the two files hold, read once side by side: their record counts, how many records at
// the same number differ in any byte, and, for each file, its names not found in the other one
// where they stood (or one record before or after, as a deletion moves them), in record order.
// Those are looked for in the whole other file afterwards: nearly always there are none, and no
// name need be kept for a file's every record.
struct Comparison {
  FileInfo backup_info;
  FileInfo user_info;
  int backup_count = 0;
  int user_count = 0;
  size_t differing = 0;
  std::vector<Name> backup_only;  // not found near their place in the user file
  std::vector<Name> user_only;    // not found near their place in the backup
};

// Record n of a scanned file where it lies in the block, or copied into `spare` where the
// block does not hold all of it; nullptr past the count.
const uint8_t* RecordAt(RecordScanner& scanner, int n, int count, UserRecord& spare) {
  if (n > count) {
    return nullptr;
  }
  if (const uint8_t* whole = scanner.Whole(n)) {
    return whole;
  }
  scanner.Read(n, spare);
  return spare.bytes().data();
}

bool StoredNameIs(const uint8_t* record, const Name& name) {
  return record != nullptr && std::memcmp(record, name.raw.data(), name.raw.size()) == 0;
}

// Looks for each file's names in the other one at the same record, the one before and the one
// after, fed the records of both files in turn.
class NearNames {
 public:
  NearNames(std::vector<Name>& backup_only, std::vector<Name>& user_only)
      : backup_only_(backup_only), user_only_(user_only) {}

  // Record n of each file (nullptr: none), and whether the two are the same record.
  void Compare(const uint8_t* old_record, const uint8_t* new_record, bool same) {
    // The names of record n - 1 not found at n - 2 or n - 1 are looked for at n, the last place.
    Settle(old_waits_, new_record, backup_only_);
    Settle(new_waits_, old_record, user_only_);
    if (!same) {
      Look(old_record, new_record, before_new_, old_waits_);
      Look(new_record, old_record, before_old_, new_waits_);
    }
    Keep(old_record, before_old_);
    Keep(new_record, before_new_);
  }
  // After the last record: what still waits was found nowhere near.
  void Finish() {
    Settle(old_waits_, nullptr, backup_only_);
    Settle(new_waits_, nullptr, user_only_);
  }

 private:
  struct Kept {
    Name name;
    bool present = false;
  };
  static void Settle(Kept& waiting, const uint8_t* other, std::vector<Name>& not_near) {
    if (waiting.present && !StoredNameIs(other, waiting.name)) {
      not_near.push_back(waiting.name);
    }
    waiting.present = false;
  }
  static void Look(const uint8_t* record, const uint8_t* other, const Kept& other_before,
                   Kept& waiting) {
    if (record == nullptr) {
      return;
    }
    const Name name = NameOf(record);
    if (name.empty() || StoredNameIs(other, name) ||
        (other_before.present && other_before.name == name)) {
      return;
    }
    waiting = {name, true};
  }
  static void Keep(const uint8_t* record, Kept& kept) {
    kept.present = record != nullptr;
    if (kept.present) {
      std::memcpy(kept.name.raw.data(), record, kept.name.raw.size());
    }
  }

  std::vector<Name>& backup_only_;
  std::vector<Name>& user_only_;
  Kept before_old_;  // record n - 1 of the backup
  Kept before_new_;  // and of the user file
  Kept old_waits_;   // a name of record n - 1 not yet found near
  Kept new_waits_;
};

Comparison CompareFiles(FileSystem& fs) {
  RecordFile backup(fs, kBackupFile, kUserRecordLength, OpenMode::kReadOnly);
  RecordFile users(fs, kUserFile, kUserRecordLength, OpenMode::kReadOnly);
  Comparison comparison{
      backup.file().Info(), users.file().Info(), backup.Count(), users.Count(), 0, {}, {}};
  RecordScanner backup_scanner(backup);
  RecordScanner user_scanner(users);
  UserRecord backup_spare;
  UserRecord user_spare;
  NearNames near(comparison.backup_only, comparison.user_only);
  const int last = std::max(comparison.backup_count, comparison.user_count);
  for (int n = 1; n <= last; ++n) {
    const uint8_t* old = RecordAt(backup_scanner, n, comparison.backup_count, backup_spare);
    const uint8_t* now = RecordAt(user_scanner, n, comparison.user_count, user_spare);
    const bool same =
        old != nullptr && now != nullptr && std::memcmp(old, now, kUserRecordLength) == 0;
    if (!same) {
      ++comparison.differing;
    }
    near.Compare(old, now, same);
  }
  near.Finish();
  backup.Close();
  users.Close();
  return comparison;
}

// A file's time as the summary shows it; "?" where the system cannot tell it.
std::string ShownTime(int64_t seconds) {
  std::string text = LocalTimeText(seconds);
  return text.empty() ? "?" : text;
}

// The names of one file, for asking whether it holds a name: an open hash table of their
// indexes and hash bits, with no allocation per name and a look at a name only where the bits
// agree.
class NameSet {
 public:
  explicit NameSet(const std::vector<Name>& names) : names_(names) {
    size_t capacity = 16;
    while (capacity < 2 * names.size()) {
      capacity *= 2;
    }
    slots_.assign(capacity, 0);
    for (size_t i = 0; i < names.size(); ++i) {
      if (!names[i].empty() && !Holds(names[i].view())) {
        const uint64_t hash = Hash(names[i].view());
        size_t slot = hash & (slots_.size() - 1);
        while (slots_[slot] != 0) {
          slot = (slot + 1) & (slots_.size() - 1);
        }
        slots_[slot] = (hash & kHashBits) | (i + 1);
      }
    }
  }

  bool Holds(std::string_view name) const {
    const uint64_t hash = Hash(name);
    for (size_t slot = hash & (slots_.size() - 1); slots_[slot] != 0;
         slot = (slot + 1) & (slots_.size() - 1)) {
      if ((slots_[slot] & kHashBits) == (hash & kHashBits) &&
          names_[(slots_[slot] & ~kHashBits) - 1].view() == name) {
        return true;
      }
    }
    return false;
  }

 private:
  static constexpr uint64_t kHashBits = 0xFFFFFFFF00000000ULL;  // the rest is the index + 1

  static uint64_t Hash(std::string_view name) {
    // Eight bytes a step: a byte-at-a-time hash of 65,534 names costs more than reading them.
    uint64_t hash = name.size();
    for (size_t at = 0; at < name.size(); at += 8) {
      uint64_t word = 0;
      std::memcpy(&word, name.data() + at, std::min<size_t>(8, name.size() - at));
      hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
      hash ^= hash >> 29;
    }
    return hash;
  }

  const std::vector<Name>& names_;
  std::vector<uint64_t> slots_;
};

// The names that `name`'s file does not hold by their trimmed text anywhere, of those not
// found near their place: its records are read once more, only when there are such names.
std::vector<std::string> NotHeldBy(FileSystem& fs, const std::string& name,
                                   const std::vector<Name>& names) {
  std::vector<std::string> missing;
  if (names.empty()) {
    return missing;
  }
  std::vector<Name> held;
  {
    RecordFile file(fs, name, kUserRecordLength, OpenMode::kReadOnly);
    const int count = file.Count();
    held.reserve(static_cast<size_t>(count));
    RecordScanner scanner(file);
    UserRecord spare;
    for (int n = 1; n <= count; ++n) {
      held.push_back(NameOf(RecordAt(scanner, n, count, spare)));
    }
    file.Close();
  }
  const NameSet set(held);
  for (const Name& one : names) {
    if (!set.Holds(one.view())) {
      missing.emplace_back(one.view());
    }
  }
  return missing;
}

void TellNames(Console& console, std::string_view head, const std::vector<std::string>& names) {
  std::string line(head);
  if (names.empty()) {
    line += kNone;
  }
  for (size_t i = 0; i < names.size() && i < kShownNames; ++i) {
    line += i == 0 ? "" : ", ";
    line += Shown(console, names[i]);
  }
  if (names.size() > kShownNames) {
    line += std::string(kAndMore) + std::to_string(names.size() - kShownNames) + std::string(kMore);
  }
  WriteLine(console, line);
}

void TellWhatChanges(FileSystem& fs, Console& console, const Comparison& files) {
  WriteLine(console);
  WriteLine(console, kBackupFile + ": " + std::to_string(files.backup_count) +
                         std::string(kRecords) + ShownTime(files.backup_info.modified));
  WriteLine(console, kUserFile + ": " + std::to_string(files.user_count) + std::string(kRecords) +
                         ShownTime(files.user_info.modified));
  WriteLine(console);
  TellNames(console, kBackHead, NotHeldBy(fs, kUserFile, files.backup_only));
  TellNames(console, kGoneHead, NotHeldBy(fs, kBackupFile, files.user_only));
  WriteLine(console, std::to_string(files.differing) + std::string(kDiffering));
  WriteLine(console);
  for (std::string_view line : kWarning) {
    WriteLine(console, line);
  }
}

// Whether the file is still the one shown before the question: same identity, same size.
bool Unchanged(FileSystem& fs, const std::string& name, const FileInfo& shown) {
  std::optional<FileInfo> now = fs.LinkStat(name);
  return now && now->device == shown.device && now->inode == shown.inode && now->size == shown.size;
}

// The backup becomes the user file and the user file the backup. At every moment a complete
// user file stands under its name: in one step where the file system exchanges names, else the
// user file is first kept under a second name (a link, or a flushed copy), the backup is renamed
// over it, and the second name becomes the backup.
void ExchangeFiles(FileSystem& fs) {
  // The names as the folder stores them, taken while both exist: the backup's is free for a
  // moment below, and would then come back in the tool's own case.
  const std::string user_file = fs.StoredName(kUserFile);
  const std::string backup_file = fs.StoredName(kBackupFile);
  if (!fs.Exchange(backup_file, user_file)) {
    std::string former_file;
    try {
      KeepFormerUserFile(fs, user_file, former_file);
      fs.Rename(backup_file, user_file);
    } catch (...) {
      // The user file still stands under its name: its second one would only be a leftover.
      if (!former_file.empty()) {
        RemoveQuietly(fs, former_file);
      }
      throw;
    }
    // From here on a failure leaves the former user file under its temporary name, where every
    // later run names it and keeps it.
    fs.Rename(former_file, backup_file);
  }
  fs.SyncFolder();
}

}  // namespace

void RestoreBackup(Session& session, std::string_view /*argument*/) {
  Console& console = session.console;
  FileSystem& fs = session.fs;
  // First, since a restore killed between its renames leaves no KARVELON.OLD, only this.
  TellKeptLeftovers(session);
  for (auto [name, missing] : {std::pair{kBackupFile, kNotFound}, {kUserFile, kUserFileNotFound}}) {
    if (std::optional<std::string> refusal = Refusal(fs, name, missing)) {
      Tell(console, *refusal);
      Tell(console, kAborted);
      return;
    }
  }
  // Both names are replaced by a rename: each must be writable by the one who runs the tool.
  fs.CheckWritable(kBackupFile);
  fs.CheckWritable(kUserFile);

  const Comparison files = CompareFiles(fs);
  TellWhatChanges(fs, console, files);
  if (!Ask(console, kQuestion)) {
    Tell(console, kAborted);
    return;
  }
  for (auto [name, shown] :
       {std::pair{kBackupFile, files.backup_info}, {kUserFile, files.user_info}}) {
    if (!Unchanged(fs, name, shown)) {
      Tell(console, name + std::string(kChangedMeanwhile));
      return;
    }
  }
  ExchangeFiles(fs);
  WriteLine(console);
  for (std::string_view line : kDone) {
    WriteLine(console, line);
  }
}

}  // namespace kvmaint
