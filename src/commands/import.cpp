#include "commands/commands.h"

#include "data/data_files.h"
#include "import_routines.h"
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

ImportOutcome ImportPage(Session& session, PageKind kind, const ImportOptions& options) {
  switch (kind) {
    case PageKind::kUser:
      return ImportUser(session, options);
    case PageKind::kChampion:
      return ImportChampions(session, options);
    case PageKind::kTopTen:
      return ImportTopTen(session, options);
  }
  return ImportOutcome::kRefused;
}

void ImportExchangeFile(Session& session, std::string_view /*argument*/) {
  Console& console = session.console;
  if (!FileExists(session.fs, kExchangeFile)) {
    Tell(console, "EXPORT.TXT File Not Found...");
    return;
  }
  Tell(console, "Reading In EXPORT.TXT File.");
  std::unique_ptr<File> file = session.fs.Open(kExchangeFile, OpenMode::kReadOnly);
  PageRead read = ReadExchangePage(*file, session.page, kExchangeFile);
  if (!read.kind) {
    Tell(console, read.refusal);
    return;
  }
  file->Close();
  ImportPage(session, *read.kind);
}

}  // namespace kvmaint
