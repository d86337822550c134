#include "commands/commands.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "data/record_digests.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "former_user_file.h"
#include "other_writers.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "run/console_ops.h"
#include "typed_player.h"

namespace kvmaint {

namespace {

const std::string kAborted = "Delete Aborted, Nothing Changed.";
// "<name> Record Not Found."
constexpr PlayerSearchTexts kSearch{"Searching For: ", "", true, false, " Record Not Found."};

constexpr std::string_view kBackupNote[] = {
    ".OLD Has Been Left For Backup Purposes. If You Have",
    "Made A Mistake By Deleting This Record You Can Rename The .OLD",
    "File Which Will Restore All Data. This However MUST BE DONE Before",
    "Other Records Are Changed Or The Changed Data WILL BE Lost.",
};

// kUserFile + kIsALink + "<target>" + kIsALinkTail
constexpr std::string_view kIsALink = " Is A Link To ";
constexpr std::string_view kIsALinkTail = ", Not The User File Itself.";
// "Record #<n> Of " + kUserFile + kNoLongerBelongs + "<name>."
constexpr std::string_view kNoLongerBelongs = " No Longer Belongs To ";
// kUserFile + kChangedWhileDeleting
constexpr std::string_view kChangedWhileDeleting =
    " Changed While Deleting, Nothing Changed. Run It Again.";

// A run killed between its two renames leaves the former user file only under its temporary
// name (kBackupInWaitingExtension): such a file is never removed, only named.

bool NameIs(const uint8_t* record, std::string_view player) {
  return TrimBlanksAndNuls({reinterpret_cast<const char*>(record), 30}) == player;
}

// Whether record n of the open user file holds the player now.
bool HoldsPlayer(RecordFile& users, int16_t n, std::string_view player) {
  if (users.Count() < n) {
    return false;
  }
  UserRecord now;
  users.Read(n, now);
  return NameIs(now.bytes().data(), player);
}

// The new user file, under a temporary name given in `new_file`: every whole record of the open
// user file but record n, in order, flushed, with the permissions and owner of the current one.
// The user file is read once, in whole records; the answer is what was read (identity and each
// record's digest), or nullopt when record n no longer held the player by then.
std::optional<RecordDigests> WriteNewUserFile(FileSystem& fs, RecordFile& users, int16_t n,
                                              std::string_view player, std::string& new_file) {
  File& source = users.file();
  const FileInfo info = source.Info();
  TemporaryFile target = CreateTemporaryFile(fs, kNewUserFileExtension, kUserFile);
  new_file = target.name;
  const auto length = static_cast<int64_t>(kUserRecordLength);
  const int64_t skip_from = (n - 1) * length;
  const int64_t skip_to = n * length;
  std::vector<uint8_t> block(kCopyBlock);
  RecordDigests copied;
  copied.exists = true;
  copied.device = info.device;
  copied.inode = info.inode;
  int64_t read = 0;
  int64_t written = 0;
  bool player_seen = false;
  for (;;) {
    const size_t got = source.ReadAt(read, block.data(), block.size());
    copied.Add(std::span<const uint8_t>(block.data(), got), kUserRecordLength);
    const int64_t whole_end = read + static_cast<int64_t>(got) / length * length;
    auto put = [&](int64_t from, int64_t to) {
      from = std::max(from, read);
      to = std::min(to, whole_end);
      if (to > from) {
        target.file->WriteAt(written, block.data() + (from - read), static_cast<size_t>(to - from));
        written += to - from;
      }
    };
    put(read, skip_from);
    put(skip_to, whole_end);
    if (skip_from >= read && skip_to <= whole_end) {
      player_seen = NameIs(block.data() + (skip_from - read), player);
    }
    read += static_cast<int64_t>(got);
    if (got < block.size()) {
      break;  // the end, perhaps inside a partial record, which stays in the backup only
    }
  }
  target.file->CopyOwnership(info);
  target.file->Sync();
  target.file->Close();
  if (!player_seen) {
    return std::nullopt;
  }
  return copied;
}

enum class Replaced {
  kReplaced,  // the new user file stands under its name, the former one is the backup
  kChanged,   // nothing changed: the user file is no longer the one the copy read
  kWritten,   // nothing changed: another process has a file open for writing (told)
};

// At every moment a complete user file, old or new, stands under its name. `copied` is then
// the former user file as it was last checked, just before the switch, and `watched` tells
// whether the system has shown that no process opened it for writing from that check on.
Replaced ReplaceUserFile(Session& session, RecordFile& users, int16_t n, std::string_view player,
                         RecordDigests& copied, bool& watched) {
  FileSystem& fs = session.fs;
  const std::string user_file = fs.StoredName(kUserFile);
  const std::string backup_file = SiblingName(user_file, ".OLD");
  if (session.holds_folder_lock) {
    RemoveLeftovers(fs, kNewUserFileExtension, kUserFile);
  }
  std::string new_file;
  std::string former_file;
  std::unique_ptr<WriterWatch> watch;
  try {
    const std::optional<RecordDigests> read = WriteNewUserFile(fs, users, n, player, new_file);
    users.Close();
    KeepFormerUserFile(fs, user_file, former_file);
    // Just before the switch: a game that holds a file open would write on into the former
    // one; a size and time check would miss a same-size write within one clock tick, and FAT
    // keeps no change time. From the last look to the switch, a process that opens the user
    // file for writing waits for the watch, which sees it.
    Replaced refused = Replaced::kReplaced;
    if (WrittenByAnother(session, {kUserFile, kBackupFile}, false)) {
      refused = Replaced::kWritten;
    } else {
      watch = fs.WatchForWriters(user_file);
      if (!read || ReadRecordDigests(fs, user_file, kUserRecordLength) != *read) {
        refused = Replaced::kChanged;
      }
    }
    if (refused != Replaced::kReplaced) {
      RemoveQuietly(fs, new_file);
      RemoveQuietly(fs, former_file);
      return refused;
    }
    copied = *read;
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
  watched = watch != nullptr && watch->Undisturbed();
  watch.reset();
  fs.SyncFolder();
  return Replaced::kReplaced;
}

}  // namespace

Outcome DeleteUser(Session& session, std::string_view name) {
  Console& console = session.console;
  FileSystem& fs = session.fs;
  Tell(console,
       "Opening " + std::string(kGameTitle) + "'s " + std::string(kDataBaseName) + ".DAT File.");
  RefuseIfNotARegularFile(fs, kUserFile);
  RefuseIfNotARegularFile(fs, kBackupFile);
  // Replacing a link would leave the file it points to as the backup (a link to itself, when
  // it points to the backup), and a link that points nowhere would make a file there.
  if (std::optional<FileInfo> entry = fs.LinkStat(kUserFile); entry && entry->IsSymbolicLink()) {
    // Appended piece by piece: GCC 12 at -O3 takes a chain of + for an overlapping copy.
    std::string line = kUserFile;
    line += kIsALink;
    line += fs.ReadLink(kUserFile);
    line += kIsALinkTail;
    Tell(console, line);
    Tell(console, kAborted);
    return Outcome::kDone;
  }
  RecordFile users(fs, kUserFile, kUserRecordLength);
  const TypedPlayer found = FindTypedPlayer(session, users, name, kSearch);
  users.Close();
  const int16_t n = found.record;
  if (n == 0) {
    Tell(console, kAborted);
    return Outcome::kDone;
  }
  const TypedName& key = found.name;

  const std::string player(TrimBlanksAndNuls(session.current_user.FullName()));
  WriteLine(console);
  WriteText(console, "Found ");
  WriteStoredText(console, player);
  WriteLine(console, " At Record #" + std::to_string(n));
  if (WrittenByAnother(session, {kUserFile, kBackupFile}, true)) {
    Tell(console, kAborted);
    return Outcome::kRefused;
  }

  if (!Ask(console, "Delete Record [Y]es / [N]o")) {
    Tell(console, kAborted);
    return Outcome::kDone;
  }

  // The game may have moved the players while the question waited.
  RecordFile users_now(fs, kUserFile, kUserRecordLength, OpenMode::kReadOnly);
  if (!HoldsPlayer(users_now, n, player)) {
    Tell(console, "Record #" + std::to_string(n) + " Of " + kUserFile +
                      std::string(kNoLongerBelongs) + Shown(console, player) + ".");
    Tell(console, kAborted);
    return Outcome::kDone;
  }
  // The user file is replaced by a rename, which its own rights do not stop.
  fs.CheckWritable(kUserFile);

  Tell(console,
       "Naming " + std::string(kDataBaseName) + ".DAT To " + std::string(kDataBaseName) + ".OLD");
  Tell(console, "Deleting Record.");
  RecordDigests copied;
  bool watched = false;
  OutputFailuresHeld held(console);
  const Replaced replaced = ReplaceUserFile(session, users_now, n, player, copied, watched);
  held.Release();
  switch (replaced) {
    case Replaced::kChanged:
      Tell(console, kUserFile + std::string(kChangedWhileDeleting));
      return Outcome::kDone;
    case Replaced::kWritten:
      Tell(console, kAborted);
      return Outcome::kRefused;
    case Replaced::kReplaced:
      break;
  }

  const std::vector<std::string> late = LateWrites(session, fs.StoredName(kBackupFile), copied,
                                                   watched, other_writers_texts::kUndoDeletion);
  WriteLine(console);
  WriteText(console, ShownName(console, key));
  WriteLine(console, "'s Record Has Been Deleted.");
  WriteLine(console);
  WriteText(console, kDataBaseName);
  for (std::string_view line : kBackupNote) {
    WriteLine(console, line);
  }
  return TellLateWrites(session, late);
}

}  // namespace kvmaint
