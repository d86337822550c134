/*
 * Carries an edited page into a stored record and reports what differs, walking the field table of
 * the page's kind each time. ReadPageFields decodes the page into a scratch record, and
 * TakeChangedFields then moves only the edited fields from it over the stored bytes. Between the
 * two the caller asks the reader whether every number fitted. TellChanges prints what
 * ChangedFields finds.
 */
#include "page_changes.h"

#include <algorithm>

#include "import_texts.h"
#include "run/console_ops.h"

namespace kvmaint {

using namespace import_texts;

void ReadPageFields(PageKind kind, FieldReader& fields, std::span<uint8_t> record) {
  for (const FieldSpec& field : PageFields(kind)) {
    fields.Read(field, record);
  }
}

void TakeChangedFields(PageKind kind, const ExchangePage& page, std::span<const uint8_t> from_page,
                       std::span<uint8_t> record) {
  for (const FieldSpec& field : PageFields(kind)) {
    const PageField& at = field.place;
    // Text is compared, not values: a stored value too wide for its field would otherwise be
    // replaced by its cut form though nobody edited it.
    if (page.ReadPageField(at.line, at.column, at.width) == PageText(field, record)) {
      continue;
    }
    const std::span<const uint8_t> value = ValueBytes(field, from_page);
    // Both records share one layout, so the field's offset is right for either.
    std::copy(value.begin(), value.end(), record.begin() + static_cast<ptrdiff_t>(field.offset));
  }
}

std::vector<const FieldSpec*> ChangedFields(PageKind kind, std::span<const uint8_t> before,
                                            std::span<const uint8_t> after) {
  std::vector<const FieldSpec*> changed;
  for (const FieldSpec& field : PageFields(kind)) {
    if (!std::ranges::equal(ValueBytes(field, before), ValueBytes(field, after))) {
      // The pointers lead into the field table, which must outlive the list.
      changed.push_back(&field);
    }
  }
  return changed;
}

void TellChanges(Console& console, PageKind kind, std::span<const uint8_t> before,
                 std::span<const uint8_t> after, const std::string& place) {
  const std::vector<const FieldSpec*> changed = ChangedFields(kind, before, after);
  WriteLine(console);
  if (changed.empty()) {
    WriteLine(console, std::string(kNothingChanges) + place + std::string(kFullStop));
    return;
  }
  for (const FieldSpec* field : changed) {
    // The values are stored text, or become it: shown as the screen can show stored text. Where
    // the two read the same, each is followed by its stored value, which tells them apart.
    std::string from = Shown(console, ToldValue(*field, before));
    std::string to = Shown(console, ToldValue(*field, after));
    // Different bytes can still read alike, as the comparison above was made on bytes.
    if (from == to) {
      from += " (" + Shown(console, StoredValue(*field, before)) + ")";
      to += " (" + Shown(console, StoredValue(*field, after)) + ")";
    }
    WriteText(console, field->label);
    WriteText(console, kChangesFrom);
    WriteText(console, from);
    WriteText(console, kChangesTo);
    WriteText(console, to);
    WriteLine(console, kFullStop);
  }
}

std::string FieldsDiffer(size_t count) {
  // Zero takes the plural too: 0 gives the same ending as 3.
  return std::to_string(count) + std::string(count == 1 ? kFieldDiffers : kFieldsDiffer);
}

}  // namespace kvmaint
