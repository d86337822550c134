#include "commands/commands.h"

#include <optional>
#include <string>

#include "data/data_files.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "run/console_ops.h"

namespace kvmaint {

namespace {

const std::string kAborted = "Reset Aborted, Nothing Changed.";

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

// As OtherPlayerIn, but the user file is only looked at here, never created.
std::optional<std::string> OtherPlayerAt(Session& session, int16_t n, std::string_view player) {
  if (!FileExists(session.fs, kUserFile)) {
    return std::nullopt;
  }
  RecordFile users(session.fs, kUserFile, kUserRecordLength, OpenMode::kReadOnly);
  std::optional<std::string> other = OtherPlayerIn(users, n, player);
  users.Close();
  return other;
}

void TellOtherPlayer(Console& console, int16_t n, const std::string& other) {
  Tell(console, "Record #" + std::to_string(n) + " Of " + kUserFile + " Now Belongs To " +
                    Shown(console, other) + ".");
  Tell(console, kAborted);
}

}  // namespace

void ResetUser(Session& session, std::string_view name) {
  Console& console = session.console;
  if (!FileExists(session.fs, kPreviousDayFile)) {
    WriteLine(console);
    WriteLine(console, "Yesterday's " + std::string(kDataBaseName) + ".$$$ Backup File Not Found.");
    Tell(console, "Resetting Not Possible, Reset Aborted");
    return;
  }

  // Yesterday's copy is only ever read.
  RecordFile yesterday(session.fs, kPreviousDayFile, kUserRecordLength, OpenMode::kReadOnly);
  const TypedName key = MakeTypedName(name, console.UsesUtf8());
  WriteLine(console);
  WriteText(console, "Searching For ");
  WriteLine(console, ShownName(console, key));
  const int16_t n = FindUserByTypedName(yesterday, key, session.current_user);
  yesterday.Close();
  if (n == 0) {
    WriteLine(console);
    WriteText(console, "User Name: ");
    WriteText(console, TrimBlanksAndNuls(ShownName(console, key)));
    WriteLine(console, " Not Found In Yesterday's File");
    throw RunEnded{};
  }

  WriteLine(console);
  WriteText(console, "Found Record #" + std::to_string(n) + " Belonging To ");
  WriteStoredLine(console, session.current_user.FullName());

  // The copy's numbering may be out of date (a deletion since): never overwrite another player.
  std::string player(TrimBlanksAndNuls(session.current_user.FullName()));
  if (std::optional<std::string> other = OtherPlayerAt(session, n, player)) {
    TellOtherPlayer(console, n, *other);
    return;
  }

  if (!Ask(console, "Reset Record To Yesterday's Values [Y]es / [N]o")) {
    Tell(console, kAborted);
    return;
  }
  RecordFile copy(session.fs, kPreviousDayFile, kUserRecordLength, OpenMode::kReadOnly);
  RecordFile users(session.fs, kUserFile, kUserRecordLength);
  // Looked at again in the file about to be written: a failed existence test above must not
  // let the reset overwrite another player.
  if (std::optional<std::string> other = OtherPlayerIn(users, n, player)) {
    TellOtherPlayer(console, n, *other);
    return;
  }
  copy.Read(n, session.current_user);
  users.Write(n, session.current_user);
  users.Flush();
  copy.Close();
  users.Close();
  WriteLine(console);
  WriteText(console, ShownName(console, key));
  WriteLine(console, "'s Record Has Been Reset To Previous Day.");
}

}  // namespace kvmaint
