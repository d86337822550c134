#include "commands/commands.h"

#include <optional>
#include <string>

#include "data/data_files.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "import_texts.h"
#include "other_writers.h"
#include "run/console_ops.h"
#include "typed_player.h"

namespace kvmaint {

namespace {

const std::string kAborted = "Reset Aborted, Nothing Changed.";
// "User Name: <name> Not Found In Yesterday's File"
constexpr PlayerSearchTexts kSearch{"Searching For ", "User Name: ", true, true,
                                    " Not Found In Yesterday's File"};

// The trimmed name now stored at record n of the open user file, when there is one to lose.
std::optional<std::string> OtherPlayerIn(RecordFile& users, int16_t n, std::string_view player) {
  if (users.Count() < n) {
    return std::nullopt;
  }
  UserRecord now;
  users.Read(n, now);
  std::string_view name = TrimBlanksAndNuls(now.FullName());
  if (name.empty() || name == player) {
    return std::nullopt;
  }
  return std::string(name);
}

// What the user file holds at record n before the question: the player now stored there, when
// there is one to lose, and the file's whole records. The file is only looked at, never created.
struct UserFileNow {
  std::optional<std::string> other_player;
  int16_t records = 0;
};
UserFileNow LookAtUserFile(Session& session, int16_t n, std::string_view player) {
  if (!FileExists(session.fs, kUserFile)) {
    return {};
  }
  RecordFile users(session.fs, kUserFile, kUserRecordLength, OpenMode::kReadOnly);
  UserFileNow now{OtherPlayerIn(users, n, player), users.Count()};
  users.Close();
  return now;
}

// Past the end of the user file Y adds the record, and zero records before it where the file
// ends earlier: said before the question, in the import's words.
void TellRecordAdded(Console& console, int16_t n, int16_t records) {
  using namespace import_texts;
  const std::string place =
      std::string(kRecordHead) + std::to_string(n) + std::string(kRecordOf) + kUserFile;
  const int empty = n - records - 1;
  if (empty == 0) {
    Tell(console, place + std::string(kAddedAtEnd));
  } else {
    Tell(console, place + std::string(kAddedAfter) + std::to_string(empty) +
                      std::string(empty == 1 ? kEmptyRecord : kEmptyRecords));
  }
}

void TellOtherPlayer(Console& console, int16_t n, const std::string& other) {
  Tell(console, "Record #" + std::to_string(n) + " Of " + kUserFile + " Now Belongs To " +
                    Shown(console, other) + ".");
  Tell(console, kAborted);
}

}  // namespace

Outcome ResetUser(Session& session, std::string_view name) {
  Console& console = session.console;
  RefuseIfNotARegularFile(session.fs, kPreviousDayFile);
  RefuseIfNotARegularFile(session.fs, kUserFile);
  if (!FileExists(session.fs, kPreviousDayFile)) {
    WriteLine(console);
    WriteLine(console, "Yesterday's " + std::string(kDataBaseName) + ".$$$ Backup File Not Found.");
    Tell(console, "Resetting Not Possible, Reset Aborted");
    return Outcome::kDone;
  }

  // Yesterday's copy is only ever read.
  RecordFile yesterday(session.fs, kPreviousDayFile, kUserRecordLength, OpenMode::kReadOnly);
  const TypedPlayer found = FindTypedPlayer(session, yesterday, name, kSearch);
  yesterday.Close();
  const int16_t n = found.record;
  if (n == 0) {
    return Outcome::kDone;
  }
  const TypedName& key = found.name;

  WriteLine(console);
  WriteText(console, "Found Record #" + std::to_string(n) + " Belonging To ");
  WriteStoredLine(console, session.current_user.FullName());

  // The copy's numbering may be out of date (a deletion since): never overwrite another player.
  std::string player(TrimBlanksAndNuls(session.current_user.FullName()));
  const UserFileNow now = LookAtUserFile(session, n, player);
  if (now.other_player) {
    TellOtherPlayer(console, n, *now.other_player);
    return Outcome::kDone;
  }
  if (n > now.records) {
    TellRecordAdded(console, n, now.records);
  }

  TellOtherWriter(session, kUserFile);
  if (!Ask(console, "Reset Record To Yesterday's Values [Y]es / [N]o")) {
    Tell(console, kAborted);
    return Outcome::kDone;
  }
  RecordFile copy(session.fs, kPreviousDayFile, kUserRecordLength, OpenMode::kReadOnly);
  RecordFile users(session.fs, kUserFile, kUserRecordLength);
  // Looked at again in the file about to be written: a failed existence test above must not
  // let the reset overwrite another player.
  if (std::optional<std::string> other = OtherPlayerIn(users, n, player)) {
    TellOtherPlayer(console, n, *other);
    return Outcome::kDone;
  }
  copy.Read(n, session.current_user);
  users.Write(n, session.current_user);
  users.Flush();
  copy.Close();
  users.Close();
  WriteLine(console);
  WriteText(console, ShownName(console, key));
  WriteLine(console, "'s Record Has Been Reset To Previous Day.");
  return Outcome::kDone;
}

}  // namespace kvmaint
