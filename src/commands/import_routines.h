#pragma once

#include <functional>
#include <string>

#include "data/data_files.h"
#include "pages/field_reading.h"
#include "pages/page_reader.h"
#include "run/session.h"

namespace kvmaint {

inline constexpr std::string_view kUpdateAborted = "Update Aborted, Nothing Changed.";

enum class ImportOutcome {
  kRefused,    // the page or a field failed its check; nothing was asked or written
  kDeclined,   // the operator answered N
  kUpdated,    // the record was written
  kUnchanged,  // EDIT: the page's fields hold what was made; nothing asked or written
};

// How a caller other than IMPORT runs the imports.
struct ImportOptions {
  // False leaves out the lines that tell EXPORT.TXT is being read.
  bool names_exchange_file = true;
  // How a refusal names the page read.
  std::string page_name = kExchangeFile;
  // Runs after the Y answer, before the data file is opened for the update; may throw.
  std::function<void(const std::string& data_file)> before_write;
};

// Each takes the page as read into session.page, tells what Y would change, asks, and writes on
// Y. ImportPage checks the page's layout first; the three routines take it as checked.
ImportOutcome ImportUser(Session& session, const ImportOptions& options = {});
ImportOutcome ImportChampions(Session& session, const ImportOptions& options = {});
ImportOutcome ImportTopTen(Session& session, const ImportOptions& options = {});
// One line per field whose number did not fit, then "Update Aborted, Nothing Changed.".
void TellMisfits(Console& console, const FieldReader& fields);

ImportOutcome ImportPage(Session& session, PageKind kind, const ImportOptions& options = {});

}  // namespace kvmaint
