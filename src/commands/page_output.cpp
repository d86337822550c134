/*
 * Tells where a page falls short of its record, and writes the page out for exchange. PageNotes
 * gathers the notes and TellPageNotes prints them; WriteExchangeFile works from the session's page
 * alone.
 */
#include "page_output.h"

#include "data/data_files.h"
#include "export_texts.h"
#include "pages/page_fields.h"
#include "platform/safe_file_writer.h"
#include "run/console_ops.h"

namespace kvmaint {

std::vector<std::string> PageNotes(PageKind kind, std::span<const uint8_t> record,
                                   const std::string& record_name, size_t stored_length) {
  using namespace export_texts;
  std::vector<std::string> notes;
  for (const FieldSpec& field : PageFields(kind)) {
    // The field's first byte decides: with 100 bytes stored, a field at offset 99 is looked at and
    // one at 100 is not.
    if (field.offset >= stored_length) {
      continue;
    }
    const PageLoss loss = LossOnPage(field, record);
    if (!loss) {
      continue;
    }
    const std::string where = field.label + std::string(kOf) + record_name;
    // One field can have both losses and then gets two notes, this one first.
    if (loss.line_breaks) {
      notes.push_back(where + std::string(kLineBreaks));
    }
    if (loss.cut) {
      // Named by the stored value, as the change lines are: -5, not the page's 0-5.
      notes.push_back(where + std::string(kHolds) + ToldValue(field, record) +
                      std::string(kShownCutAs) +
                      ExportText(field, record).substr(0, static_cast<size_t>(field.place.width)) +
                      std::string(kKept));
    }
  }
  return notes;
}

void TellPageNotes(Console& console, const std::vector<std::string>& notes) {
  if (notes.empty()) {
    return;
  }
  WriteLine(console);
  for (const std::string& note : notes) {
    WriteLine(console, note);
  }
}

void WriteExchangeFile(Session& session, int lines) {
  SafeFileWriter writer(session.fs, kExchangeFile, session.holds_folder_lock);
  for (int line = 1; line <= lines; ++line) {
    writer.Append(session.page.FileLine(line));
  }
  // Reached only when every line was appended; an exception before it leaves the function without
  // a commit.
  writer.Commit();
}

}  // namespace kvmaint
