/*
 * Takes snapshots of one record's bytes with the file's record count, so that a later snapshot can
 * show whether the data changed in between.
 */
#include "stored_data.h"

#include <algorithm>
#include <vector>

namespace kvmaint {

void StoredBytes::CopyTo(std::span<uint8_t> record) const {
  std::copy_n(reinterpret_cast<const uint8_t*>(bytes.data()), std::min(bytes.size(), record.size()),
              record.begin());
}

StoredBytes LookAt(FileSystem& fs, const std::string& name, size_t record_length, int record,
                   size_t length) {
  if (!fs.Stat(name)) {
    return {};
  }
  RecordFile file(fs, name, record_length, OpenMode::kReadOnly);
  StoredBytes stored = LookAt(file, record, length);
  file.Close();
  return stored;
}

StoredBytes LookAt(RecordFile& file, int record, size_t length) {
  StoredBytes stored;
  const auto record_length = static_cast<int64_t>(file.record_length());
  stored.records = file.file().Size() / record_length;
  std::vector<char> bytes(length);
  // Records count from 1: record 3 of length 100 starts at byte 200.
  const size_t got =
      file.file().ReadAt(static_cast<int64_t>(record - 1) * record_length, bytes.data(), length);
  stored.bytes.assign(bytes.data(), got);
  return stored;
}

// A full-length read is judged by its bytes alone; a short or empty one also needs an equal record
// count, as it has few or no bytes to compare.
bool StillAsShown(const StoredBytes& shown, const StoredBytes& now, size_t length) {
  return shown.bytes == now.bytes && (shown.bytes.size() == length || shown.records == now.records);
}

}  // namespace kvmaint
