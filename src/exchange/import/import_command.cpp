/*
 * Takes an exchange file from disk to the import routine for its kind of page. The file is read
 * into the session's page and its kind recognised, then the layout is checked, and only then does
 * the routine for that kind run. The routines work from the session's page and not from the file,
 * so the page must be filled before ImportPage is called.
 */
#include "exchange/import/import_command.h"

#include "app/console_ops.h"
#include "data/data_files.h"
#include "exchange/import/import_routines.h"
#include "exchange/import/import_texts.h"
#include "exchange/import/page_layout.h"
#include "exchange/import/page_reader.h"

namespace kvmaint {

namespace {

// A slipped line or a pushed bracket would shift what every later field reads, unseen.
bool LayoutHolds(Session& session, PageKind kind, const ImportOptions& options) {
  using namespace import_texts;
  // An empty result means the layout matches; otherwise it carries the line and column that the
  // message names.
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
  // Each listed kind returns from the switch, so only a value outside them gets here, and it is
  // refused with nothing written.
  return ImportOutcome::kRefused;
}

void ImportExchangeFile(Session& session) {
  Console& console = session.console;
  // Asked before opening, so that a missing file gets its own message.
  if (!FileExists(session.fs, kExchangeFile)) {
    Tell(console, "EXPORT.TXT File Not Found...");
    return;
  }
  Tell(console, "Reading In EXPORT.TXT File.");
  std::unique_ptr<File> file = session.fs.Open(kExchangeFile, OpenMode::kReadOnly);
  std::optional<PageKind> kind = ReadExchangePage(*file, session.page, console, kExchangeFile);
  if (!kind) {
    return;
  }
  // The page now holds what was read, so the file need not stay open while an import waits for the
  // operator's answer.
  file->Close();
  ImportPage(session, *kind);
}

}  // namespace kvmaint
