#include "data/record_file.h"

#include <algorithm>
#include <cstring>

#include "data/code_page.h"
#include "data/text_rules.h"
#include "platform/failure.h"

namespace kvmaint {

RecordFile::RecordFile(FileSystem& fs, std::string name, size_t record_length, OpenMode mode)
    : name_(std::move(name)), record_length_(record_length), file_(fs.Open(name_, mode)) {}

int16_t RecordFile::Count() {
  int64_t records = file_->Size() / static_cast<int64_t>(record_length_);
  if (records > INT16_MAX) {
    throw Failure(name_ + " holds " + std::to_string(records) +
                  " records, more than the 32767 its format can number");
  }
  return static_cast<int16_t>(records);
}

int64_t RecordFile::OffsetOf(int n) const {
  return static_cast<int64_t>(n - 1) * static_cast<int64_t>(record_length_);
}

void RecordFile::Read(int n, std::span<uint8_t> buffer) {
  // Into a scratch copy first: a short read must leave the rest of the buffer as it was.
  std::vector<uint8_t> scratch(buffer.size());
  size_t got = file_->ReadAt(OffsetOf(n), scratch.data(), scratch.size());
  std::copy_n(scratch.begin(), got, buffer.begin());
}

void RecordFile::Write(int n, std::span<const uint8_t> buffer) {
  const int64_t offset = OffsetOf(n);
  if (!growth_) {
    RememberGrowth(offset, buffer.size());
  }
  try {
    file_->WriteAt(offset, buffer.data(), buffer.size());
  } catch (...) {
    UndoGrowth();
    throw;
  }
}

void RecordFile::Flush() {
  try {
    file_->Sync();
  } catch (...) {
    // A disk that takes the data only at the flush (a network folder) may refuse them there.
    UndoGrowth();
    throw;
  }
  growth_.reset();
}

void RecordFile::RememberGrowth(int64_t offset, size_t length) {
  const int64_t file_length = file_->Size();
  if (offset + static_cast<int64_t>(length) <= file_length) {
    return;
  }
  Growth growth{file_length, offset, {}};
  if (offset < file_length) {
    // A short file (a partial last record) whose end the write overlaps.
    growth.replaced.resize(static_cast<size_t>(file_length - offset));
    growth.replaced.resize(file_->ReadAt(offset, growth.replaced.data(), growth.replaced.size()));
  }
  growth_ = std::move(growth);
}

void RecordFile::UndoGrowth() {
  if (!growth_) {
    return;
  }
  const Growth growth = std::move(*growth_);
  growth_.reset();
  try {
    file_->Truncate(growth.length);
    if (!growth.replaced.empty()) {
      file_->WriteAt(growth.offset, growth.replaced.data(), growth.replaced.size());
    }
  } catch (...) {
    // Already failing; the first failure is the one to report.
  }
}

void RecordFile::Close() {
  file_->Close();
}

RecordScanner::RecordScanner(RecordFile& file)
    : file_(file),
      length_(static_cast<int64_t>(file.record_length())),
      block_size_(kBlockSize / file.record_length() * file.record_length()),
      block_(block_size_) {}

void RecordScanner::Reach(int64_t offset) {
  if (offset >= block_offset_ && offset + length_ <= block_offset_ + block_length_) {
    return;
  }
  block_offset_ = offset;
  block_length_ = 0;  // until the read succeeds
  block_length_ = static_cast<int64_t>(file_.file().ReadAt(offset, block_.data(), block_size_));
}

const uint8_t* RecordScanner::Whole(int n) {
  const int64_t offset = static_cast<int64_t>(n - 1) * length_;
  Reach(offset);
  if (offset + length_ > block_offset_ + block_length_) {
    return nullptr;
  }
  return block_.data() + (offset - block_offset_);
}

void RecordScanner::Read(int n, std::span<uint8_t> buffer) {
  const int64_t offset = static_cast<int64_t>(n - 1) * length_;
  Reach(offset);
  const int64_t available = std::clamp<int64_t>(block_offset_ + block_length_ - offset, 0, length_);
  std::memcpy(buffer.data(), block_.data() + (offset - block_offset_),
              static_cast<size_t>(available));
}

namespace {

// The first record whose trimmed FullName is `key`; with no key, none, after the same scan.
int16_t FindUser(RecordFile& file, const std::string* key, UserRecord& current) {
  const int16_t count = file.Count();
  RecordScanner scanner(file);
  for (int n = 1; n <= count; ++n) {
    // Names are compared where they lie in the block; only the record that the lookup leaves
    // in the buffer is copied (the match, or the last one). A record the file holds only in
    // part is compared as the buffer holds it after the short read.
    const uint8_t* whole = scanner.Whole(n);
    if (whole == nullptr || n == count) {
      scanner.Read(n, current);
      whole = current.bytes().data();
    }
    const std::string_view stored(reinterpret_cast<const char*>(whole) + UserRecord::kFullName, 30);
    if (key != nullptr && TrimBlanksAndNuls(stored) == *key) {
      if (whole != current.bytes().data()) {
        scanner.Read(n, current);
      }
      return static_cast<int16_t>(n);
    }
  }
  return 0;
}

}  // namespace

int16_t FindUserByName(RecordFile& file, std::string_view name, UserRecord& current) {
  const std::string key = UpperCase(name);
  return FindUser(file, &key, current);
}

TypedName MakeTypedName(std::string_view typed, TypedText text) {
  TypedName name{std::string(typed), std::nullopt};
  if (text == TypedText::kBytes) {
    return name;
  }
  CodePageText converted = Utf8ToCodePage(typed);
  if (text == TypedText::kCharacters) {
    name.as_typed = converted.converted && converted.bytes == name.typed;
  }
  if (converted.converted && converted.bytes != name.typed) {
    name.in_code_page = std::move(converted.bytes);
  }
  return name;
}

int16_t FindUserByTypedName(RecordFile& file, const TypedName& name, UserRecord& current) {
  if (!name.as_typed && !name.in_code_page) {
    return FindUser(file, nullptr, current);
  }
  const int16_t n = name.as_typed ? FindUserByName(file, name.typed, current) : 0;
  if (n != 0 || !name.in_code_page) {
    return n;
  }
  return FindUserByName(file, *name.in_code_page, current);
}

}  // namespace kvmaint
