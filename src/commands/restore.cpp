#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "data/data_files.h"
#include "data/name_comparison.h"
#include "data/record_digests.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "former_user_file.h"
#include "other_writers.h"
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
constexpr std::string_view kBeyondFormat = " Holds More Than The 32767 Records Its Format Allows.";
constexpr std::string_view kChangedMeanwhile =
    " Changed While Restoring, Nothing Changed. Run It Again.";
// "<file>: <n> Records" [+ kPartialHead + "<k> " + kPartialTail] + kLastChanged +
// "<YYYY-MM-DD HH:MM:SS>": a partial last record in CHECK's words.
constexpr Noun kRecords{"Record", "Records"};
constexpr std::string_view kPartialHead = " And ";
constexpr Noun kPartialTail{"Byte Of A Partial Last Record", "Bytes Of A Partial Last Record"};
constexpr std::string_view kLastChanged = ", Last Changed ";
// kBackHead + names, and kGoneHead + names: the players the exchange brings back or takes away.
constexpr std::string_view kBackHead = "Back In KARVELON.DAT After The Restore: ";
constexpr std::string_view kGoneHead = "No Longer In KARVELON.DAT After The Restore: ";
constexpr std::string_view kAndMore = " And ";
constexpr std::string_view kMore = " More";
constexpr std::string_view kNone = "Nobody";
// "<n> " + kDiffering, each count with the singular for 1
constexpr Noun kDiffering{"Record At The Same Number Differs Between The Two Files.",
                          "Records At The Same Number Differ Between The Two Files."};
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

// What the two files hold, read once side by side: their record counts, how many records at
// the same number differ in any byte, and the names of each.
struct Comparison {
  FileInfo backup_info;
  FileInfo user_info;
  int backup_count = 0;
  int user_count = 0;
  size_t differing = 0;
  RecordNames backup_names;
  RecordNames user_names;
  // What the user file held as read, record by record, for the checks after the question.
  RecordDigests user_digests;
};

// The file's identity, and the digest of a partial last record after the whole ones digested.
void FinishDigests(RecordFile& file, const FileInfo& info, int count, RecordDigests& digests) {
  digests.exists = true;
  digests.device = info.device;
  digests.inode = info.inode;
  std::vector<uint8_t> partial(kUserRecordLength);
  const size_t got =
      file.file().ReadAt(static_cast<int64_t>(count) * static_cast<int64_t>(kUserRecordLength),
                         partial.data(), partial.size());
  if (got > 0 && got < kUserRecordLength) {
    digests.Add(std::span<const uint8_t>(partial.data(), got), kUserRecordLength);
  }
}

Comparison CompareFiles(FileSystem& fs) {
  RecordFile backup(fs, kBackupFile, kUserRecordLength, OpenMode::kReadOnly);
  RecordFile users(fs, kUserFile, kUserRecordLength, OpenMode::kReadOnly);
  Comparison files;
  files.backup_info = backup.file().Info();
  files.user_info = users.file().Info();
  files.backup_count = backup.Count();
  files.user_count = users.Count();
  files.backup_names.Reserve(static_cast<size_t>(files.backup_count));
  files.user_names.Reserve(static_cast<size_t>(files.user_count));
  {
    RecordScanner backup_records(backup);
    RecordScanner user_records(users);
    for (int n = 1; n <= std::max(files.backup_count, files.user_count); ++n) {
      // nullptr past a file's end, or where it was cut short meanwhile.
      const uint8_t* old = n <= files.backup_count ? backup_records.Whole(n) : nullptr;
      const uint8_t* now = n <= files.user_count ? user_records.Whole(n) : nullptr;
      if (old != nullptr) {
        files.backup_names.Add(old);
      }
      if (now != nullptr) {
        files.user_names.Add(now);
        files.user_digests.Add(std::span<const uint8_t>(now, kUserRecordLength), kUserRecordLength);
      }
      if (old == nullptr || now == nullptr || std::memcmp(old, now, kUserRecordLength) != 0) {
        ++files.differing;
      }
    }
  }
  FinishDigests(users, files.user_info, files.user_count, files.user_digests);
  backup.Close();
  users.Close();
  return files;
}

// A file's time as the summary shows it; "?" where the system cannot tell it.
std::string ShownTime(int64_t seconds) {
  std::string text = LocalTimeText(seconds);
  return text.empty() ? "?" : text;
}

// The names of these records, one entry a record, a screen's worth, the rest counted.
void TellNames(Console& console, std::string_view head, const RecordNames& names,
               const std::vector<int>& numbers) {
  std::string line(head);
  if (numbers.empty()) {
    line += kNone;
  }
  for (size_t i = 0; i < numbers.size() && i < kShownNames; ++i) {
    line += i == 0 ? "" : ", ";
    line += ShownEscaped(console, names.Trimmed(numbers[i]));
  }
  if (numbers.size() > kShownNames) {
    line +=
        std::string(kAndMore) + std::to_string(numbers.size() - kShownNames) + std::string(kMore);
  }
  WriteLine(console, line);
}

void TellFile(Console& console, const std::string& name, int records, const FileInfo& info) {
  std::string line = name + ": " + Counted(records, kRecords);
  if (const int64_t partial = info.size % static_cast<int64_t>(kUserRecordLength); partial > 0) {
    line += std::string(kPartialHead) + Counted(partial, kPartialTail);
  }
  WriteLine(console, line + std::string(kLastChanged) + ShownTime(info.modified));
}

void TellWhatChanges(Console& console, const Comparison& files) {
  WriteLine(console);
  TellFile(console, kBackupFile, files.backup_count, files.backup_info);
  TellFile(console, kUserFile, files.user_count, files.user_info);
  WriteLine(console);
  const NameComparison names = CompareNames(files.backup_names, files.user_names);
  TellNames(console, kBackHead, files.backup_names, names.first_only);
  TellNames(console, kGoneHead, files.user_names, names.second_only);
  WriteLine(console, Counted(static_cast<int64_t>(files.differing), kDiffering));
  WriteLine(console);
  for (std::string_view line : kWarning) {
    WriteLine(console, line);
  }
}

// Whether the backup is still the file shown: same identity, size and time. The game writes
// the user file, which is compared byte for byte; a process that holds the backup open for
// writing is found by the check just before the switch.
bool Unchanged(FileSystem& fs, const std::string& name, const FileInfo& shown) {
  std::optional<FileInfo> now = fs.LinkStat(name);
  return now && now->device == shown.device && now->inode == shown.inode &&
         now->size == shown.size && now->modified == shown.modified;
}

// The backup becomes the user file and the user file the backup. At every moment a complete
// user file stands under its name: in one step where the file system exchanges names, else the
// user file is first kept under a second name (a link, or a flushed copy), the backup is renamed
// over it, and the second name becomes the backup.
// Answers whether `watch` (on the user file) saw no process open it for writing until the
// switch was done; the watch ends there.
bool ExchangeFiles(FileSystem& fs, std::unique_ptr<WriterWatch>& watch) {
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
  const bool watched = watch != nullptr && watch->Undisturbed();
  watch.reset();
  fs.SyncFolder();
  return watched;
}

}  // namespace

Outcome RestoreBackup(Session& session, std::string_view /*argument*/) {
  Console& console = session.console;
  FileSystem& fs = session.fs;
  RefuseIfNotARegularFile(fs, kBackupFile);
  RefuseIfNotARegularFile(fs, kUserFile);
  for (auto [name, missing] : {std::pair{kBackupFile, kNotFound}, {kUserFile, kUserFileNotFound}}) {
    if (std::optional<std::string> refusal = Refusal(fs, name, missing)) {
      Tell(console, *refusal);
      Tell(console, kAborted);
      return Outcome::kDone;
    }
  }
  // Both names are replaced by a rename: each must be writable by the one who runs the tool.
  fs.CheckWritable(kBackupFile);
  fs.CheckWritable(kUserFile);

  if (WrittenByAnother(session, {kUserFile, kBackupFile}, true)) {
    Tell(console, kAborted);
    return Outcome::kRefused;
  }
  const Comparison files = CompareFiles(fs);
  TellWhatChanges(console, files);
  if (!Ask(console, kQuestion)) {
    Tell(console, kAborted);
    return Outcome::kDone;
  }
  // Just before the switch: a game that holds a file open would write on into the former one.
  if (WrittenByAnother(session, {kUserFile, kBackupFile}, false)) {
    Tell(console, kAborted);
    return Outcome::kRefused;
  }
  // From the last look to the switch, a process that opens the user file for writing waits for
  // the watch, which sees it.
  std::unique_ptr<WriterWatch> watch = fs.WatchForWriters(kUserFile);
  // A same-size write in place within one clock tick changes neither size nor time.
  const RecordDigests now = ReadRecordDigests(fs, kUserFile, kUserRecordLength);
  for (auto [name, changed] :
       {std::pair{kBackupFile, !Unchanged(fs, kBackupFile, files.backup_info)},
        {kUserFile, now != files.user_digests}}) {
    if (changed) {
      Tell(console, name + std::string(kChangedMeanwhile));
      return Outcome::kDone;
    }
  }
  OutputFailuresHeld held(console);
  const bool watched = ExchangeFiles(fs, watch);
  held.Release();
  const std::vector<std::string> late = LateWrites(session, fs.StoredName(kBackupFile), now,
                                                   watched, other_writers_texts::kUndoRestore);
  WriteLine(console);
  for (std::string_view line : kDone) {
    WriteLine(console, line);
  }
  return TellLateWrites(session, late);
}

}  // namespace kvmaint
