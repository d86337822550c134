#pragma once

#include <string_view>

#include "run/session.h"

namespace kvmaint {

// How a command ended: the tool's own outcomes, told on the console already, and the run's
// exit status they give. A declined question or a player not found is kDone.
enum class Outcome {
  kDone,            // 0
  kRefused,         // 1: refused, having said why (another run holds the folder)
  kIncomplete,      // 1: CHECK could not read every file
  kNeedsAttention,  // 2: CHECK found what the operator must look at
};
inline int ExitStatus(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return 0;
    case Outcome::kRefused:
    case Outcome::kIncomplete:
      return 1;
    case Outcome::kNeedsAttention:
      return 2;
  }
  return 1;
}

// Every command the command line can run. Each takes the run's session and the text its keyword
// hands over (a player's name, or nothing: then it is empty and ignored), does its numbered
// steps on the console and returns how it ended. A failed file operation leaves as a Failure,
// which the command lets pass.
using CommandFunction = Outcome (*)(Session& session, std::string_view argument);

// LIST: every record's number and stored name, 18 to a screen page.
Outcome ListUsers(Session& session, std::string_view argument);
// EXPORT with a player's name: the player's 53-line page into EXPORT.TXT.
Outcome ExportUser(Session& session, std::string_view name);
// EXPORT CHAMPION: the champion record's 49-line page into EXPORT.TXT.
Outcome ExportChampions(Session& session, std::string_view argument);
// EXPORT TOP-TEN: the ten ranks' 23-line page into EXPORT.TXT.
Outcome ExportTopTen(Session& session, std::string_view argument);
// IMPORT: reads EXPORT.TXT, recognises its page kind and hands it to that kind's import.
Outcome ImportExchangeFile(Session& session, std::string_view argument);
// RESET: copies the player's record from yesterday's KARVELON.$$$ over the same record number.
Outcome ResetUser(Session& session, std::string_view name);
// DELETE: removes the player's record, leaving the former user file as KARVELON.OLD.
Outcome DeleteUser(Session& session, std::string_view name);
// EDIT: the page EXPORT would write, in the operator's editor, checked and applied as IMPORT
// would.
Outcome EditUser(Session& session, std::string_view name);
Outcome EditChampions(Session& session, std::string_view argument);
Outcome EditTopTen(Session& session, std::string_view argument);
// CHECK: a report on every data file of the folder, changing nothing; exit status 2 when
// something needs the operator, 1 when a file could not be read.
Outcome CheckFolder(Session& session, std::string_view argument);
// RESTORE: undoes the last deletion, exchanging KARVELON.OLD and KARVELON.DAT after a question.
Outcome RestoreBackup(Session& session, std::string_view argument);

}  // namespace kvmaint
