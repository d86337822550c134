#pragma once

#include <cstddef>

#include "import_routines.h"
#include "page_changes.h"
#include "pages/field_reading.h"
#include "run/session.h"
#include "stored_data.h"

namespace kvmaint {

// The steps the champion and top-ten imports share.

// The fields the operator changed, read from the page, over the stored bytes: the unseen bytes
// (the reserved ones, the day-0 elements) and every unchanged field stay as stored. False,
// after the refusal, when a changed number does not fit its field.
template <typename Record>
bool BuildFromPage(Session& session, PageKind kind, const Record& stored, Record& record) {
  FieldReader fields(session.page);
  Record from_page;
  ReadPageFields(kind, fields, from_page.bytes());
  if (!fields.AllFit()) {
    TellMisfits(session.console, fields);
    return false;
  }
  record = stored;
  TakeChangedFields(kind, session.page, from_page.bytes(), record.bytes());
  return true;
}

// Y only goes on to write when the file still holds what the question was asked about; else
// the refusal, and false.
bool StillThere(Console& console, RecordFile& file, const StoredBytes& shown, size_t length);

}  // namespace kvmaint
