/*
 * Brings the page in EXPORT.TXT into the data file it belongs to. ImportExchangeFile reads the
 * text into session.page and learns the page's kind; ImportPage holds the page against that kind's
 * layout and then passes control to the user, champion or top-ten routine. The page itself travels
 * in the session, so session.page must be filled before ImportPage is called.
 */
#include "commands/commands.h"

#include "data/data_files.h"
#include "import_routines.h"
#include "import_texts.h"
#include "pages/page_layout.h"
#include "pages/page_reader.h"
#include "run/console_ops.h"

namespace kvmaint {

void TellMisfits(Console& console, const FieldReader& fields) {
  WriteLine(console);
  for (const FieldReader::Misfit& misfit : fields.misfits()) {
    WriteLine(console, "Page Line " + std::to_string(misfit.line) + ": \"" +
                           Shown(console, misfit.text) + "\" Is Out Of Range For Its Field.");
  }
  Tell(console, kUpdateAborted);
}

namespace {

// A slipped line or a pushed bracket would shift what every later field reads, unseen.
bool LayoutHolds(Session& session, PageKind kind, const ImportOptions& options) {
  using namespace import_texts;
  std::optional<LayoutDifference> difference = FindLayoutDifference(session.page, kind);
  if (!difference) {
    return true;
  }
  Tell(session.console, std::string(kLayoutLine) + std::to_string(difference->line) +
                            std::string(kLayoutColumn) + std::to_string(difference->column) +
                            std::string(kLayoutOf) + options.page_name + std::string(kLayoutTail));
  return false;
}

}  // namespace

ImportOutcome ImportPage(Session& session, PageKind kind, const ImportOptions& options) {
  if (!LayoutHolds(session, kind, options)) {
    return ImportOutcome::kRefused;
  }
  switch (kind) {
    case PageKind::kUser:
      return ImportUser(session, options);
    case PageKind::kChampion:
      return ImportChampions(session, options);
    case PageKind::kTopTen:
      return ImportTopTen(session, options);
  }
  // Reached only when kind holds none of the three enumerators; the page is then refused and no
  // routine runs.
  return ImportOutcome::kRefused;
}

Outcome ImportExchangeFile(Session& session, std::string_view /*argument*/) {
  Console& console = session.console;
  if (!FileExists(session.fs, kExchangeFile)) {
    Tell(console, "EXPORT.TXT File Not Found...");
    return Outcome::kDone;
  }
  Tell(console, "Reading In EXPORT.TXT File.");
  std::unique_ptr<File> file = session.fs.Open(kExchangeFile, OpenMode::kReadOnly);
  PageRead read = ReadExchangePage(*file, session.page, kExchangeFile);
  if (!read.kind) {
    Tell(console, read.refusal);
    return Outcome::kDone;
  }
  // The page is in session.page by now, so the file need not stay open while the import waits for
  // an answer.
  file->Close();
  // The outcome is dropped: a refused or declined page ends in kDone, exit status 0, like an
  // updated one.
  ImportPage(session, *read.kind);
  return Outcome::kDone;
}

}  // namespace kvmaint
