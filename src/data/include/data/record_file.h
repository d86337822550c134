#pragma once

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
  // Read gives the bytes present). Valid until the next call.
  const uint8_t* Whole(int n);
  template <typename Record>
  void Read(int n, Record& record) {
    Read(n, std::span<uint8_t>(record.bytes()));
  }

 private:
  // Makes the block hold record n, or begin where it does.
  void Reach(int64_t offset);

  RecordFile& file_;
  int64_t length_;     // of a record
  size_t block_size_;  // whole records only, so that a record never straddles two blocks
  std::vector<uint8_t> block_;
  int64_t block_offset_ = 0;
  int64_t block_length_ = 0;
};

// The number of the first record whose trimmed FullName equals the upper-cased name, or 0.
// `current` holds the matching record afterwards; with no match, the last record of the file,
// or what it held when the file has none.
int16_t FindUserByName(RecordFile& file, std::string_view name, UserRecord& current);

// How a typed name reached the tool.
enum class TypedText {
  kBytes,       // a terminal's bytes, in a locale that is not UTF-8
  kUtf8,        // a UTF-8 terminal's bytes
  kCharacters,  // characters that the system passes as such (a UTF-16 command line), in UTF-8
};

// A name the operator typed to look a player up: the bytes as typed and, when the text is UTF-8
// and code page 437 holds each of its characters, the name as the game stores it (nullopt where
// that form is the typed one, plain ASCII). Typed as characters, a name is looked up in the code
// page only, since no bytes were typed: one with a character the code page lacks matches nothing.
struct TypedName {
  std::string typed;
  std::optional<std::string> in_code_page;
  bool as_typed = true;  // whether the bytes as typed are looked up
};
TypedName MakeTypedName(std::string_view typed, TypedText text);

// FindUserByName for the bytes as typed, then, when no record holds them, for the code page form.
// A name with neither form to look up matches no record, and leaves `current` as a lookup that
// finds nothing does.
int16_t FindUserByTypedName(RecordFile& file, const TypedName& name, UserRecord& current);

}  // namespace kvmaint
