#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/records.h"
#include "platform/file_system.h"

namespace kvmaint {

// A data file accessed by 1-based record number with a fixed record length. Reads and writes go
// straight to the file; no lock is taken, since the game may have the file open too.
class RecordFile {
 public:
  // Opens `name`; a missing file is created empty (see OpenMode).
  RecordFile(FileSystem& fs, std::string name, size_t record_length,
             OpenMode mode = OpenMode::kDataFile);

  // Whole records in the file; a partial last record is not counted. The format numbers records
  // with 16 bits, so a larger file stops the command.
  int16_t Count();
  // Copies record n into `buffer`. Where the file ends inside the record, only the bytes present
  // are copied and the rest of the buffer keeps what it held.
  void Read(int n, std::span<uint8_t> buffer);
  // Writes the whole buffer as record n; past the end the file grows. A write that would grow
  // the file and fails, here or at the flush after it, leaves the file as it was before (its
  // length and the bytes the write began to replace), so that no partial record stays behind.
  void Write(int n, std::span<const uint8_t> buffer);
  void Flush();
  void Close();

  template <typename Record>
  void Read(int n, Record& record) {
    Read(n, std::span<uint8_t>(record.bytes()));
  }
  template <typename Record>
  void Write(int n, const Record& record) {
    Write(n, std::span<const uint8_t>(record.bytes()));
  }

  const std::string& name() const { return name_; }
  size_t record_length() const { return record_length_; }
  File& file() { return *file_; }

 private:
  // A write that grows the file, until it is flushed: the file as it was before it.
  struct Growth {
    int64_t length;                 // of the file before the write
    int64_t offset;                 // where the write began
    std::vector<uint8_t> replaced;  // the bytes from `offset` to `length` it overwrote
  };

  int64_t OffsetOf(int n) const;
  void RememberGrowth(int64_t offset, size_t length);
  // Puts the file back as the growth found it, on the way out of a failure.
  void UndoGrowth();

  std::string name_;
  size_t record_length_;
  std::unique_ptr<File> file_;
  std::optional<Growth> growth_;
};

// Reads records 1, 2, ... of a file in order through one block buffer of about 64 KB, for the
// whole-file scans: read no slower than through larger blocks, and small enough that the heap
// gives the next scan the same pages, with no new ones to fault in. Each record handed on is what
// the file held when its block was read; the short-read rule is the same as RecordFile::Read's.
// Nothing is kept after the scanner is gone.
class RecordScanner {
 public:
  static constexpr size_t kBlockSize = 64 * 1024;

  explicit RecordScanner(RecordFile& file);
  // Record n must be at or after the last one asked for.
  void Read(int n, std::span<uint8_t> buffer);
  // Record n where it lies in the block, when the file holds all of it; nullptr otherwise (then
  // Read gives the bytes present). Valid until the next call. Inline: a scan asks once a record.
  const uint8_t* Whole(int n) {
    const int64_t offset = static_cast<int64_t>(n - 1) * length_;
    if (offset < block_offset_ || offset + length_ > block_offset_ + block_length_) {
      Fill(offset);
      if (offset + length_ > block_offset_ + block_length_) {
        return nullptr;
      }
    }
    return block() + (offset - block_offset_);
  }
  // The records from n on that the block holds whole, one after another, for a scan that takes
  // a block's worth at a time; valid until the next call. `before` is record n - 1 where the
  // block holds it, or where the block before held it whole: it is then kept just in front of
  // the block; else nullptr. No record is handed on where the file holds no whole record n
  // (then Read gives the bytes present), but `before` still is.
  struct Run {
    const uint8_t* records = nullptr;
    int count = 0;
    const uint8_t* before = nullptr;
  };
  Run From(int n);
  template <typename Record>
  void Read(int n, Record& record) {
    Read(n, std::span<uint8_t>(record.bytes()));
  }

 private:
  // Reads the block that begins at `offset`.
  void Fill(int64_t offset);
  uint8_t* block() const { return buffer_.get() + length_; }

  RecordFile& file_;
  int64_t length_;     // of a record
  size_t block_size_;  // whole records only, so that a record never straddles two blocks
  // One record, then the block: the last record of the block before, where the scan went on
  // from it, stands in front of the block.
  std::unique_ptr<uint8_t[]> buffer_;
  int64_t block_offset_ = 0;
  int64_t block_length_ = 0;
  bool record_in_front_ = false;
};

// Records 1, 2, ... of a file of kLength-byte records one step at a time, through a scanner's
// runs, as far as `count` or the last whole record the file holds, whichever comes first. Each
// step hands on record n and record n - 1 where they lie, valid until the next step. A failure
// to read goes on from Next. The length is a constant, which the step's arithmetic takes
// better than a member it would read every time.
template <size_t kLength>
class RecordCursor {
 public:
  RecordCursor(RecordFile& file, int count) : scanner_(file), count_(count) {}

  struct Step {
    const uint8_t* record;  // nullptr past the end
    const uint8_t* before;  // nullptr for the first, and from two past the end on
  };
  // Inline: called for every record.
  [[gnu::always_inline]] Step Next() {
    ++n_;
    const uint8_t* before = current_;
    if (n_ - first_ < run_.count) {
      current_ += kLength;
      return {current_, before};
    }
    return NextRun(before);
  }

 private:
  [[gnu::noinline]] Step NextRun(const uint8_t* before) {
    current_ = nullptr;
    if (n_ > count_) {
      run_.count = 0;
      return {nullptr, n_ == count_ + 1 ? before : nullptr};
    }
    run_ = scanner_.From(n_);
    first_ = n_;
    if (run_.count == 0) {
      count_ = n_ - 1;  // cut short meanwhile: the file ends where it holds whole records
    } else {
      run_.count = std::min(run_.count, count_ - n_ + 1);
      current_ = run_.records;
    }
    return {current_, run_.before};
  }

  RecordScanner scanner_;
  int count_;
  int n_ = 0;
  int first_ = 1;
  RecordScanner::Run run_;  // records first_, first_ + 1, ...
  const uint8_t* current_ = nullptr;
};

// The number of the first record whose trimmed FullName equals the upper-cased name, or 0.
// `current` holds the matching record afterwards; with no match, the last record of the file,
// or what it held when the file has none.
int16_t FindUserByName(RecordFile& file, std::string_view name, UserRecord& current);

// A name the operator typed to look a player up: the bytes as typed and, when the operator's
// locale is UTF-8, the typed text is UTF-8 and code page 437 holds each of its characters, the
// name as the game stores it. nullopt where that form is the typed one (plain ASCII).
struct TypedName {
  std::string typed;
  std::optional<std::string> in_code_page;
};
TypedName MakeTypedName(std::string_view typed, bool utf8_locale);

// FindUserByName for the bytes as typed, then, when no record holds them, for the code page form.
int16_t FindUserByTypedName(RecordFile& file, const TypedName& name, UserRecord& current);

}  // namespace kvmaint
