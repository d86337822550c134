#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kvmaint {

// What a file of fixed-length records held, record by record (each record's DigestOf):
// enough to tell afterwards whether it is still the same file with the same bytes, and if not,
// which records a write changed or added.
struct RecordDigests {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  std::vector<uint64_t> records;  // each whole record's, then the partial last record's

  // Adds the records of `bytes`, which begin where a record begins; a partial record at their
  // end must be the file's last.
  void Add(std::span<const uint8_t> bytes, size_t record_length);
  friend bool operator==(const RecordDigests&, const RecordDigests&) = default;
};

// The existing file `name` now, read whole from one open file.
RecordDigests ReadRecordDigests(FileSystem& fs, const std::string& name, size_t record_length);

// The numbers (from 1) of the records of `now` that differ from those of `then`, or that
// `then` did not have.
std::vector<int> ChangedRecords(const RecordDigests& then, const RecordDigests& now);

}  // namespace kvmaint
