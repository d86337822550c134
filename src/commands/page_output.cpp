#include "page_output.h"

#include "data/data_files.h"
#include "platform/safe_file_writer.h"

namespace kvmaint {

void WriteExchangeFile(Session& session, int lines) {
  SafeFileWriter writer(session.fs, kExchangeFile, session.holds_folder_lock);
  for (int line = 1; line <= lines; ++line) {
    writer.Append(session.page.FileLine(line));
  }
  writer.Commit();
}

}  // namespace kvmaint
