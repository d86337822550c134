#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "data/record_file.h"
#include "platform/file_system.h"

namespace kvmaint {

// What a data file holds from the start of one record on, as far as the file reaches, and how
// many whole records it holds: enough for a second look to tell whether it is still what the
// operator was shown before the question.
struct StoredBytes {
  int64_t records = 0;
  std::string bytes;  // at most the length asked for

  // Copies the bytes present over the start of `record`; the rest keeps what it holds.
  void CopyTo(std::span<uint8_t> record) const;
  friend bool operator==(const StoredBytes&, const StoredBytes&) = default;
};

// Looks into the data file without opening it for writing, so that nothing is created or
// touched before the question; a missing file holds nothing.
StoredBytes LookAt(FileSystem& fs, const std::string& name, size_t record_length, int record,
                   size_t length);
// The same in a file already open.
StoredBytes LookAt(RecordFile& file, int record, size_t length);

// Whether `now` still holds what `shown` held: the same bytes, and where those did not make up
// all `length` of them, the same number of records (a record added meanwhile moves the end).
bool StillAsShown(const StoredBytes& shown, const StoredBytes& now, size_t length);

}  // namespace kvmaint
