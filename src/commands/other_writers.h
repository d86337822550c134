#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/session.h"

namespace kvmaint {

// What the run learns and tells of other processes (the game, mostly) that hold the data files
// open. Another run of this tool never counts: it opens the data files for reading only unless
// it holds the folder's lock, which keeps this run out.

namespace other_writers_texts {

// "<file>" + kWriterHead + "<pid>" [+ " (" + "<command>" + ")"], or "<file>" + kUnnamedWriter;
// then one of the tails.
inline constexpr std::string_view kWriterHead = " Is Open For Writing By Process ";
inline constexpr std::string_view kUnnamedWriter =
    " Is Open For Writing By A Process You May Not Inspect";
// DELETE and RESTORE, which then say "... Aborted, Nothing Changed." and end with status 1.
inline constexpr std::string_view kStopTheGame = ": Stop The Game, Then Run This Again.";
// IMPORT, RESET and EDIT, before their question.
inline constexpr std::string_view kMayWriteBack =
    ": The Game May Write Its Own Copy Of This Record Back.";
// "<file>" + kReaderHead + "<pid>" [+ " (" + "<command>" + ")"] + kReaderTail
inline constexpr std::string_view kReaderHead = " Is Open For Reading By Process ";
inline constexpr std::string_view kReaderTail = ", Which Does Not Write To It.";
// After the switch: "<file>" + kStillHead + "<pid>" [...] or "<file>" + kStillUnnamed, then
// kStillTail.
inline constexpr std::string_view kStillHead = " Is Still Open For Writing By Process ";
inline constexpr std::string_view kStillUnnamed =
    " Is Still Open For Writing By A Process You May Not Inspect";
inline constexpr std::string_view kStillTail = ": What It Writes Now Stays In That File Only.";
// kWrittenHead + "<file>" + kWrittenAfter + "Record #<n> <name>, ..." [+ kAndMore + "<k>" +
// kMore], or kWrittenHead + "<file>" + kShortened; then kOnlyIn + "<file>" + kOnlyInTail and one
// of the ways back.
inline constexpr std::string_view kWrittenHead = "The Game Wrote To ";
inline constexpr std::string_view kWrittenAfter = " After The Last Check: ";
inline constexpr std::string_view kRecordHead = "Record #";
inline constexpr std::string_view kAndMore = " And ";
inline constexpr std::string_view kMore = " More";
inline constexpr std::string_view kShortened = " After The Last Check And Made It Shorter.";
inline constexpr std::string_view kOnlyIn = "The Latest Bytes Of Those Records Are Only In ";
inline constexpr std::string_view kOnlyInTail = ", Not In KARVELON.DAT.";
inline constexpr std::string_view kUndoDeletion =
    "KVMAINT RESTORE Brings Them Back By Undoing The Deletion.";
inline constexpr std::string_view kUndoRestore =
    "KVMAINT RESTORE Brings Them Back By Undoing This Restore.";

}  // namespace other_writers_texts

// Before DELETE's and RESTORE's question, and again just before their switch: true, once it
// has told which, when another process holds one of `files` open for writing. Before the
// question (`tell_readers`), a process that only reads is named in one line and stops nothing.
bool WrittenByAnother(Session& session, const std::vector<std::string>& files, bool tell_readers);

// Before the question of IMPORT, RESET and EDIT, which write one record: names a process that
// holds `file` open for writing, which may write its own copy of that record back.
void TellOtherWriter(Session& session, const std::string& file);

// After the switch: waits (about 5 seconds at most) while another process still holds `file`,
// the former user file, open for writing; the line that names one that still does.
std::optional<std::string> AwaitFormerFileWriters(Session& session, const std::string& file);

}  // namespace kvmaint
