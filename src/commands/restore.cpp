#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "data/data_file_state.h"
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

// One file's names, record by record (trimmed), each record's digest, and what it is now.
struct UserFileView {
  FileInfo info;
  std::vector<std::string> names;
  std::vector<uint64_t> digests;
};

UserFileView ReadNames(FileSystem& fs, const std::string& name) {
  RecordFile records(fs, name, kUserRecordLength, OpenMode::kReadOnly);
  UserFileView view{records.file().Info(), {}, {}};
  const int16_t count = records.Count();
  view.names.reserve(static_cast<size_t>(count));
  view.digests.reserve(static_cast<size_t>(count));
  RecordScanner scanner(records);
  UserRecord user;
  for (int n = 1; n <= count; ++n) {
    scanner.Read(n, user);
    view.names.emplace_back(TrimBlanksAndNuls(user.FullName()));
    ContentDigest digest;
    digest.Add(user.bytes());
    view.digests.push_back(digest.Value());
  }
  records.Close();
  return view;
}

std::string LocalTime(int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  std::array<char, 32> text{};
  if (::localtime_r(&time, &local) == nullptr ||
      std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local) == 0) {
    return "?";
  }
  return text.data();
}

// The non-empty names of `from` that `other` does not hold, in record order.
std::vector<std::string> NamesNotIn(const UserFileView& from, const UserFileView& other) {
  std::vector<std::string> sorted = other.names;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> missing;
  for (const std::string& name : from.names) {
    if (!name.empty() && !std::binary_search(sorted.begin(), sorted.end(), name)) {
      missing.push_back(name);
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

void TellWhatChanges(Console& console, const UserFileView& backup, const UserFileView& users) {
  WriteLine(console);
  WriteLine(console, kBackupFile + ": " + std::to_string(backup.names.size()) +
                         std::string(kRecords) + LocalTime(backup.info.modified));
  WriteLine(console, kUserFile + ": " + std::to_string(users.names.size()) + std::string(kRecords) +
                         LocalTime(users.info.modified));
  WriteLine(console);
  TellNames(console, kBackHead, NamesNotIn(backup, users));
  TellNames(console, kGoneHead, NamesNotIn(users, backup));
  size_t differing = std::max(backup.names.size(), users.names.size()) -
                     std::min(backup.names.size(), users.names.size());
  for (size_t i = 0; i < std::min(backup.names.size(), users.names.size()); ++i) {
    differing += backup.digests[i] != users.digests[i] ? 1u : 0u;
  }
  WriteLine(console, std::to_string(differing) + std::string(kDiffering));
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

void RemoveQuietly(FileSystem& fs, const std::string& name) {
  try {
    fs.Remove(name);
  } catch (...) {
    // Already failing; the first reason is the one to report.
  }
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

  const UserFileView backup = ReadNames(fs, kBackupFile);
  const UserFileView users = ReadNames(fs, kUserFile);
  TellWhatChanges(console, backup, users);
  if (!Ask(console, kQuestion)) {
    Tell(console, kAborted);
    return;
  }
  for (auto [name, shown] : {std::pair{kBackupFile, backup.info}, {kUserFile, users.info}}) {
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
