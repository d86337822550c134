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
#include "data/byte_vectors.h"
#include "data/data_files.h"
#include "data/name_key.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "former_user_file.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "run/console_ops.h"

namespace kvmaint {

namespace {

using UserRecords = RecordCursor<kUserRecordLength>;

constexpr std::string_view kAborted = "Restore Aborted, Nothing Changed.";
constexpr std::string_view kQuestion = "Restore KARVELON.OLD As KARVELON.DAT [Y]es / [N]o";
// "<file>" + one of these, then kAborted.
constexpr std::string_view kNotFound = " Not Found: There Is No Deletion To Undo.";
constexpr std::string_view kUserFileNotFound = " Not Found: Nothing To Exchange The Backup With.";
constexpr std::string_view kIsALink = " Is A Link, Not A File Of Its Own.";
constexpr std::string_view kBeyondFormat = " Holds More Than The 32767 Records Its Format Allows.";
constexpr std::string_view kChangedMeanwhile =
    " Changed While Restoring, Nothing Changed. Run It Again.";
// "<file>: <n> Records" [+ kPartialHead + "<k>" + kPartialTail] + kLastChanged +
// "<YYYY-MM-DD HH:MM:SS>": a partial last record in CHECK's words.
constexpr std::string_view kRecords = " Records";
constexpr std::string_view kPartialHead = " And ";
constexpr std::string_view kPartialTail = " Bytes Of A Partial Last Record";
constexpr std::string_view kLastChanged = ", Last Changed ";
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

// The user-format file as RESTORE needs it, once it is known to be no pipe, device or folder: a
// file of its own, within the format. Its refusal text when it is not. A partial last record is
// exchanged as it is, as DELETE left it in the backup.
std::optional<std::string> Refusal(FileSystem& fs, const std::string& name,
                                   std::string_view missing) {
  std::optional<FileInfo> entry = fs.LinkStat(name);
  if (!entry) {
    return name + std::string(missing);
  }
  if (entry->IsSymbolicLink()) {
    return name + std::string(kIsALink);
  }
  if (entry->size / static_cast<int64_t>(kUserRecordLength) > INT16_MAX) {
    return name + std::string(kBeyondFormat);
  }
  return std::nullopt;
}

// A stored name as it lies in its record, as the lists of names not found near their places
// keep it: the 30 bytes with two zero bytes after them, copied sixteen at a time.
struct Name {
  alignas(16) std::array<char, 32> raw{};
  std::string_view view() const { return TrimBlanksAndNuls({raw.data(), 30}); }
  bool empty() const { return (raw[0] == ' ' || raw[0] == '\0') && view().empty(); }
};

Name NameOf(const uint8_t* record) {
  U8x16 halves[2];
  LoadStoredName(record, halves);
  Name name;
  std::memcpy(name.raw.data(), halves, sizeof halves);
  return name;
}

// A mark of a name's trimmed text, made from its 32 bytes (see LoadStoredName) with every blank and
// NUL taken as zero: a name stored with other padding, or other leading blanks, has the same one.
// Two names of one mark may still differ: a bit needs no more, and this costs less than a key
// (NameKey).
[[gnu::always_inline]] inline uint32_t TextMark(U8x16 (&halves)[2]) {
  uint64_t words[4];
  for (size_t i = 0; i < 2; ++i) {
    halves[i] &= ~Equal(halves[i], EveryByte(' '));  // a NUL is zero already
    std::memcpy(&words[2 * i], &halves[i], sizeof halves[i]);
  }
  const uint64_t mixed = words[0] * 0x9E3779B97F4A7C15u + words[1] * 0xC2B2AE3D27D4EB4Fu +
                         words[2] * 0x165667B19E3779F9u + words[3] * 0xD6E8FEB86659FD93u;
  return static_cast<uint32_t>(mixed >> 32);
}

uint32_t TextMark(const Name& name) {
  alignas(16) std::array<char, 32> text{};
  if (name.raw[0] == ' ' || name.raw[0] == '\0') {
    // Rare: leading blanks, or none but blanks. The trimmed text moves to the front.
    const std::string_view trimmed = name.view();
    std::copy(trimmed.begin(), trimmed.end(), text.begin());
  } else {
    text = name.raw;
  }
  U8x16 halves[2] = {LoadVector<U8x16>(text.data()), LoadVector<U8x16>(text.data() + 16)};
  return TextMark(halves);
}

uint32_t TextMarkOf(const uint8_t* record) {
  if (record[0] == ' ' || record[0] == '\0') {
    return TextMark(NameOf(record));
  }
  U8x16 halves[2];
  LoadStoredName(record, halves);
  return TextMark(halves);
}

// Which names may have been added, a bit of 2^19 for each name's mark: a name whose bit is not
// set certainly was not, so that a name found nowhere near its place is looked for in the whole
// file only when its bit is (one time in sixteen, for a full file). The bits are made when the
// first name is added.
class NameBits {
 public:
  void Add(uint32_t mark) {
    if (bits_.empty()) {
      bits_.assign(kBits / 64, 0);
    }
    bits_[Bit(mark) / 64] |= uint64_t{1} << (Bit(mark) % 64);
  }
  bool MayHold(uint32_t mark) const {
    return !bits_.empty() && ((bits_[Bit(mark) / 64] >> (Bit(mark) % 64)) & 1) != 0;
  }

 private:
  static constexpr size_t kBits = size_t{1} << 19;
  static size_t Bit(uint32_t mark) { return mark >> 13; }
  std::vector<uint64_t> bits_;
};

// What the two files hold, read once side by side: their record counts, how many records at
// the same number differ in any byte, and, for each file, its names not found in the other one
// where they stood (or one record before or after, as a deletion moves them), in record order.
// Those are looked for afterwards among the other file's names not found near and the bits of
// the names found in both, and in the whole file, read once more, only where the bits say it
// may hold one: no name is kept for every record, which for two full files would cost more
// than reading them.
struct Comparison {
  FileInfo backup_info;
  FileInfo user_info;
  int backup_count = 0;
  int user_count = 0;
  size_t differing = 0;
  std::vector<Name> backup_only;  // not found near their place in the user file
  std::vector<Name> user_only;    // not found near their place in the backup
  // The names found in both files. With a file's names not found near, they are all of its
  // names.
  NameBits shared_names;
};

// Looks for each file's names in the other one at the same record, the one before and the one
// after, fed the records of both files in turn.
class NearNames {
 public:
  explicit NearNames(Comparison& files) : files_(files) {}

  // Record n of each file and the one before (nullptr: none), and whether the two records n
  // store the same name. A name found in both files is marked once among the shared names:
  // every name of a file is then either marked so or in the file's list of names not found
  // near.
  void Compare(UserRecords::Step old_file, UserRecords::Step new_file, bool same_name) {
    // The names of record n - 1 not found at n - 2 or n - 1 are looked for at n, the last place.
    // Found there, it is marked by that record's own look, which finds it the record before.
    Settle(old_waits_, old_file.before, new_file.record, files_.backup_only);
    Settle(new_waits_, new_file.before, old_file.record, files_.user_only);
    if (same_name) {
      files_.shared_names.Add(TextMarkOf(old_file.record));
    } else if (FoundBefore(old_file.record, new_file.before, old_waits_)) {
      // The backup's record n is the user file's n - 1, as after a deletion: the user file's
      // record n is most likely the backup's n + 1, where it waits to be found.
      new_waits_ = Named(new_file.record);
    } else {
      FoundBefore(new_file.record, old_file.before, new_waits_);
    }
  }
  // After the last record (`old_last` and `new_last`, nullptr where a file has none): what
  // still waits was found nowhere near.
  void Finish(const uint8_t* old_last, const uint8_t* new_last) {
    Settle(old_waits_, old_last, nullptr, files_.backup_only);
    Settle(new_waits_, new_last, nullptr, files_.user_only);
  }

 private:
  static bool Named(const uint8_t* record) {
    return record != nullptr &&
           ((record[0] != ' ' && record[0] != '\0') || !NameOf(record).empty());
  }
  // `waiting` tells whether the name of `record` (the record before) waits to be found at
  // `other`.
  static void Settle(bool& waiting, const uint8_t* record, const uint8_t* other,
                     std::vector<Name>& not_near) {
    if (waiting && record != nullptr && !(other != nullptr && SameStoredName(record, other))) {
      not_near.push_back(NameOf(record));
    }
    waiting = false;
  }
  // Whether the record's name, not found at its number in the other file, is found at the one
  // before; marked if so, else it waits for the record after.
  bool FoundBefore(const uint8_t* record, const uint8_t* other_before, bool& waiting) {
    if (record == nullptr) {
      return false;
    }
    if (other_before != nullptr && SameStoredName(record, other_before)) {
      files_.shared_names.Add(TextMarkOf(record));
      return true;
    }
    waiting = Named(record);
    return false;
  }

  Comparison& files_;
  bool old_waits_ = false;  // the name of the backup's record n - 1, not yet found near
  bool new_waits_ = false;  // and the user file's
};

Comparison CompareFiles(FileSystem& fs) {
  RecordFile backup(fs, kBackupFile, kUserRecordLength, OpenMode::kReadOnly);
  RecordFile users(fs, kUserFile, kUserRecordLength, OpenMode::kReadOnly);
  Comparison comparison;
  comparison.backup_info = backup.file().Info();
  comparison.user_info = users.file().Info();
  comparison.backup_count = backup.Count();
  comparison.user_count = users.Count();
  {
    UserRecords backup_records(backup, comparison.backup_count);
    UserRecords user_records(users, comparison.user_count);
    NearNames near(comparison);
    const int last = std::max(comparison.backup_count, comparison.user_count);
    UserRecords::Step old{};
    UserRecords::Step now{};
    for (int n = 1; n <= last; ++n) {
      old = backup_records.Next();
      now = user_records.Next();
      const bool same_name =
          old.record != nullptr && now.record != nullptr && SameStoredName(old.record, now.record);
      constexpr size_t kName = 30;  // then the rest of the record
      if (!(same_name &&
            std::memcmp(old.record + kName, now.record + kName, kUserRecordLength - kName) == 0)) {
        ++comparison.differing;
      }
      near.Compare(old, now, same_name);
    }
    near.Finish(old.record, now.record);
  }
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

  bool Holds(std::string_view name) const { return Index(name) != kNone; }
  // Where the first of the names with this trimmed text stands, or kNone.
  static constexpr size_t kNone = SIZE_MAX;
  size_t Index(std::string_view name) const {
    const uint64_t hash = Hash(name);
    for (size_t slot = hash & (slots_.size() - 1); slots_[slot] != 0;
         slot = (slot + 1) & (slots_.size() - 1)) {
      const size_t index = (slots_[slot] & ~kHashBits) - 1;
      if ((slots_[slot] & kHashBits) == (hash & kHashBits) && names_[index].view() == name) {
        return index;
      }
    }
    return kNone;
  }

 private:
  static constexpr uint64_t kHashBits = 0xFFFFFFFF00000000ULL;  // the rest is the index + 1

  // The same hash for names of the same trimmed text, however they are padded.
  static uint64_t Hash(std::string_view name) { return KeyOf(name).Hash(); }

  const std::vector<Name>& names_;
  std::vector<uint64_t> slots_;
};

// The names that `name`'s file does not hold by their trimmed text anywhere, of those not
// found near their place: its records are read once more, only when there are such names, and
// each record's name is looked for among them.
// The names of `candidates` (names of the other file not found near their places in `name`)
// that `name`'s file does not hold by their trimmed text anywhere. Its names are the shared ones
// and its own not found near (`own`): a candidate among its own is held; one whose mark is not
// among the shared is not; for the rest the file is read once more.
std::vector<std::string> NotHeldBy(FileSystem& fs, const std::string& name,
                                   const std::vector<Name>& candidates, const NameBits& shared,
                                   const std::vector<Name>& own) {
  enum class Held { kNo, kYes, kMaybe };
  std::vector<Held> held(candidates.size(), Held::kNo);
  std::vector<Name> uncertain;
  const NameSet own_names(own);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (own_names.Holds(candidates[i].view())) {
      held[i] = Held::kYes;
    } else if (shared.MayHold(TextMark(candidates[i]))) {
      held[i] = Held::kMaybe;
      uncertain.push_back(candidates[i]);
    }
  }
  if (!uncertain.empty()) {
    const NameSet wanted(uncertain);
    std::vector<bool> found(uncertain.size(), false);  // by the first of the names of one text
    RecordFile file(fs, name, kUserRecordLength, OpenMode::kReadOnly);
    const int count = file.Count();
    {
      UserRecords records(file, count);
      for (const uint8_t* record = records.Next().record; record != nullptr;
           record = records.Next().record) {
        const size_t index = wanted.Index(NameOf(record).view());
        if (index != NameSet::kNone) {
          found[index] = true;
        }
      }
    }
    file.Close();
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (held[i] == Held::kMaybe) {
        held[i] = found[wanted.Index(candidates[i].view())] ? Held::kYes : Held::kNo;
      }
    }
  }
  std::vector<std::string> missing;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (held[i] == Held::kNo) {
      missing.emplace_back(candidates[i].view());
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

void TellFile(Console& console, const std::string& name, int records, const FileInfo& info) {
  std::string line = name + ": " + std::to_string(records) + std::string(kRecords);
  if (const int64_t partial = info.size % static_cast<int64_t>(kUserRecordLength); partial > 0) {
    line += std::string(kPartialHead) + std::to_string(partial) + std::string(kPartialTail);
  }
  WriteLine(console, line + std::string(kLastChanged) + ShownTime(info.modified));
}

void TellWhatChanges(FileSystem& fs, Console& console, const Comparison& files) {
  WriteLine(console);
  TellFile(console, kBackupFile, files.backup_count, files.backup_info);
  TellFile(console, kUserFile, files.user_count, files.user_info);
  WriteLine(console);
  TellNames(console, kBackHead,
            NotHeldBy(fs, kUserFile, files.backup_only, files.shared_names, files.user_only));
  TellNames(console, kGoneHead,
            NotHeldBy(fs, kBackupFile, files.user_only, files.shared_names, files.backup_only));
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
  RefuseIfNotARegularFile(fs, kBackupFile);
  RefuseIfNotARegularFile(fs, kUserFile);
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
