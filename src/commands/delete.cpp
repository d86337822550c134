#include "commands/commands.h"

#include <string>
#include <vector>

#include "data/data_files.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "platform/file_names.h"
#include "run/console_ops.h"

namespace kvmaint {

namespace {

const std::string kAborted = "Delete Aborted, Nothing Changed.";

constexpr std::string_view kBackupNote[] = {
    ".OLD Has Been Left For Backup Purposes. If You Have",
    "Made A Mistake By Deleting This Record You Can Rename The .OLD",
    "File Which Will Restore All Data. This However MUST BE DONE Before",
    "Other Records Are Changed Or The Changed Data WILL BE Lost.",
};

// Fixed names beside the user file, in its case: a crash leaves at most these two, and the
// next deletion replaces them.
constexpr std::string_view kNewUserExtension = ".~DA";
constexpr std::string_view kFormerUserExtension = ".~OL";

constexpr size_t kCopyBlock = RecordScanner::kBlockSize;

void RemoveIfPresent(FileSystem& fs, const std::string& name) {
  if (fs.LinkStat(name)) {
    fs.Remove(name);
  }
}

// Streams `length` bytes of `source` from `from` into `target` at `to` through a fixed buffer.
void CopyBytes(File& source, int64_t from, File& target, int64_t to, int64_t length,
               std::vector<uint8_t>& buffer) {
  while (length > 0) {
    size_t want =
        static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(buffer.size())));
    size_t got = source.ReadAt(from, buffer.data(), want);
    if (got == 0) {
      return;  // the file is shorter now than when it was counted
    }
    target.WriteAt(to, buffer.data(), got);
    from += static_cast<int64_t>(got);
    to += static_cast<int64_t>(got);
    length -= static_cast<int64_t>(got);
  }
}

// The new user file: every whole record but record n, in order, flushed, with the permissions
// and owner of the current one.
void WriteNewUserFile(FileSystem& fs, const std::string& user_file, int16_t n) {
  RecordFile users(fs, user_file, kUserRecordLength, OpenMode::kReadOnly);
  const int64_t m = users.Count();
  const auto length = static_cast<int64_t>(kUserRecordLength);
  const FileInfo info = users.file().Info();
  const std::string new_file = SiblingName(user_file, kNewUserExtension);
  RemoveIfPresent(fs, new_file);
  std::unique_ptr<File> target = fs.Open(new_file, OpenMode::kCreateTruncate);
  std::vector<uint8_t> buffer(kCopyBlock);
  CopyBytes(users.file(), 0, *target, 0, (n - 1) * length, buffer);
  CopyBytes(users.file(), n * length, *target, (n - 1) * length, (m - n) * length, buffer);
  target->CopyOwnership(info);
  target->Sync();
  target->Close();
  users.Close();
}

// A second name for the current user file: a hard link, or a flushed copy where the file
// system has no hard links.
void KeepFormerUserFile(FileSystem& fs, const std::string& user_file) {
  const std::string former_file = SiblingName(user_file, kFormerUserExtension);
  RemoveIfPresent(fs, former_file);
  if (fs.Link(user_file, former_file)) {
    return;
  }
  std::unique_ptr<File> source = fs.Open(user_file, OpenMode::kReadOnly);
  std::unique_ptr<File> copy = fs.Open(former_file, OpenMode::kCreateTruncate);
  std::vector<uint8_t> buffer(kCopyBlock);
  CopyBytes(*source, 0, *copy, 0, source->Size(), buffer);
  copy->CopyOwnership(source->Info());
  copy->Sync();
  copy->Close();
  source->Close();
}

void RemoveQuietly(FileSystem& fs, const std::string& name) {
  try {
    RemoveIfPresent(fs, name);
  } catch (...) {
    // Already failing; the first failure is the one to report.
  }
}

// At every moment a complete user file, old or new, stands under its name.
void ReplaceUserFile(FileSystem& fs, int16_t n) {
  const std::string user_file = fs.StoredName(kUserFile);
  const std::string backup_file = SiblingName(user_file, ".OLD");
  const std::string new_file = SiblingName(user_file, kNewUserExtension);
  const std::string former_file = SiblingName(user_file, kFormerUserExtension);
  try {
    WriteNewUserFile(fs, user_file, n);
    KeepFormerUserFile(fs, user_file);
    fs.Rename(new_file, user_file);
  } catch (...) {
    RemoveQuietly(fs, new_file);
    RemoveQuietly(fs, former_file);
    throw;
  }
  try {
    fs.Rename(former_file, backup_file);
  } catch (...) {
    try {
      fs.Rename(former_file, user_file);  // the old user file returns
    } catch (...) {
      // Both names still hold complete files; the first failure is the one to report.
    }
    throw;
  }
  fs.SyncFolder();
}

}  // namespace

void DeleteUser(Session& session, std::string_view name) {
  Console& console = session.console;
  Tell(console,
       "Opening " + std::string(kGameTitle) + "'s " + std::string(kDataBaseName) + ".DAT File.");
  RecordFile users(session.fs, kUserFile, kUserRecordLength);
  const TypedName key = MakeTypedName(name, console.UsesUtf8());
  WriteLine(console);
  WriteText(console, "Searching For: ");
  WriteLine(console, ShownName(console, key));
  const int16_t n = FindUserByTypedName(users, key, session.current_user);
  users.Close();
  if (n == 0) {
    WriteLine(console);
    WriteText(console, ShownName(console, key));
    WriteLine(console, " Record Not Found.");
    Tell(console, kAborted);
    return;
  }

  WriteLine(console);
  WriteText(console, "Found ");
  WriteStoredText(console, TrimBlanksAndNuls(session.current_user.FullName()));
  WriteLine(console, " At Record #" + std::to_string(n));

  if (!Ask(console, "Delete Record [Y]es / [N]o")) {
    Tell(console, kAborted);
    return;
  }

  Tell(console,
       "Naming " + std::string(kDataBaseName) + ".DAT To " + std::string(kDataBaseName) + ".OLD");
  Tell(console, "Deleting Record.");
  ReplaceUserFile(session.fs, n);

  WriteLine(console);
  WriteText(console, ShownName(console, key));
  WriteLine(console, "'s Record Has Been Deleted.");
  WriteLine(console);
  WriteText(console, kDataBaseName);
  for (std::string_view line : kBackupNote) {
    WriteLine(console, line);
  }
}

}  // namespace kvmaint
