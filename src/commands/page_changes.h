#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pages/exchange_page.h"
#include "pages/field_reading.h"
#include "pages/page_fields.h"
#include "platform/console.h"

namespace kvmaint {

// Every field of the page, read by the import's rules into the record.
void ReadPageFields(PageKind kind, FieldReader& fields, std::span<uint8_t> record);

// Turns `record`, which holds the stored bytes, into what the import writes: a field whose page
// text is exactly what EXPORT writes for the stored value keeps the stored bytes, so that an
// unedited page changes nothing; every other field takes its value from `from_page`. Bytes that
// no field covers stay as stored.
void TakeChangedFields(PageKind kind, const ExchangePage& page, std::span<const uint8_t> from_page,
                       std::span<uint8_t> record);

// The fields whose bytes differ between the two records, in page order.
std::vector<const FieldSpec*> ChangedFields(PageKind kind, std::span<const uint8_t> before,
                                            std::span<const uint8_t> after);

// One line per changed field (label, stored value, new value), or the line that says nothing
// changes in `place`. Starts with an empty line.
void TellChanges(Console& console, PageKind kind, std::span<const uint8_t> before,
                 std::span<const uint8_t> after, const std::string& place);

// "3 Fields Differ." or "1 Field Differs."
std::string FieldsDiffer(size_t count);

}  // namespace kvmaint
