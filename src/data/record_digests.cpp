/*
 * Reduces a data file to one digest per record, so that two readings can be compared record by
 * record without keeping the bytes. ReadRecordDigests feeds the file to Add block by block, and
 * ChangedRecords compares two such results by position.
 */
#include "data/record_digests.h"

#include <algorithm>
#include <memory>

#include "data/data_file_state.h"

namespace kvmaint {

void RecordDigests::Add(std::span<const uint8_t> bytes, size_t record_length) {
  for (size_t at = 0; at < bytes.size(); at += record_length) {
    // A partial last record gets its own digest: 700 bytes in 308-byte records give pieces of 308,
    // 308 and 84.
    records.push_back(DigestOf(bytes.subspan(at, std::min(record_length, bytes.size() - at))));
  }
  size += static_cast<int64_t>(bytes.size());
}

RecordDigests ReadRecordDigests(FileSystem& fs, const std::string& name, size_t record_length) {
  RecordDigests digests;
  // Identity and content both from the one open file, so that they cannot belong to two.
  std::unique_ptr<File> file = fs.Open(name, OpenMode::kReadOnly);
  const FileInfo info = file->Info();
  digests.exists = true;
  digests.device = info.device;
  digests.inode = info.inode;
  // Rounded down to whole records, so that a full block never splits one: for 308 bytes, 851 * 308
  // = 262108.
  std::vector<uint8_t> block(256 * 1024 / record_length * record_length);
  size_t length;
  // digests.size doubles as the read offset; Add moves it on.
  while ((length = file->ReadAt(digests.size, block.data(), block.size())) > 0) {
    digests.Add(std::span<const uint8_t>(block.data(), length), record_length);
    if (length < block.size()) {
      break;
    }
  }
  file->Close();
  return digests;
}

std::vector<int> ChangedRecords(const RecordDigests& then, const RecordDigests& now) {
  std::vector<int> changed;
  for (size_t i = 0; i < now.records.size(); ++i) {
    // A record past the end of `then` counts as changed; one that only `then` has is not listed.
    if (i >= then.records.size() || now.records[i] != then.records[i]) {
      changed.push_back(static_cast<int>(i + 1));
    }
  }
  return changed;
}

}  // namespace kvmaint
