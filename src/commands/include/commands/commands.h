#pragma once

#include <string_view>

#include "run/session.h"

namespace kvmaint {

// Every command the command line can run. Each takes the run's session and the text its keyword
// hands over (a player's name, or nothing: then it is empty and ignored), does its numbered
// steps on the console and returns when it is done, whatever the outcome. A failed file
// operation leaves as a Failure.
using CommandFunction = void (*)(Session& session, std::string_view argument);

// LIST: every record's number and stored name, 18 to a screen page.
void ListUsers(Session& session, std::string_view argument);
// EXPORT with a player's name: the player's 53-line page into EXPORT.TXT.
void ExportUser(Session& session, std::string_view name);
// EXPORT CHAMPION: the champion record's 49-line page into EXPORT.TXT.
void ExportChampions(Session& session, std::string_view argument);
// EXPORT TOP-TEN: the ten ranks' 23-line page into EXPORT.TXT.
void ExportTopTen(Session& session, std::string_view argument);
// IMPORT: reads EXPORT.TXT, recognises its page kind and hands it to that kind's import.
void ImportExchangeFile(Session& session, std::string_view argument);
// RESET: copies the player's record from yesterday's KARVELON.$$$ over the same record number.
void ResetUser(Session& session, std::string_view name);
// DELETE: removes the player's record, leaving the former user file as KARVELON.OLD.
void DeleteUser(Session& session, std::string_view name);
// EDIT: the page EXPORT would write, in the operator's editor, checked and applied as IMPORT
// would.
void EditUser(Session& session, std::string_view name);
void EditChampions(Session& session, std::string_view argument);
void EditTopTen(Session& session, std::string_view argument);
// CHECK: a report on every data file of the folder, changing nothing; exit status 2 when
// something needs the operator, 1 when a file could not be read.
void CheckFolder(Session& session, std::string_view argument);
// RESTORE: undoes the last deletion, exchanging KARVELON.OLD and KARVELON.DAT after a question.
void RestoreBackup(Session& session, std::string_view argument);

}  // namespace kvmaint
