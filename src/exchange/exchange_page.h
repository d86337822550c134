#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kvmaint {

// The three page kinds, told apart by the word in line 1.
enum class PageKind { kUser, kChampion, kTopTen };

// A field's place on a page: its line (for a per-day or per-rank field, the offset added to the
// day or rank), first column (1-based) and width.
struct PageField {
  int line;
  int column;
  int width;
};

// The page of the exchange file: 53 lines of exactly 78 single-byte characters, no terminators,
// NUL bytes until something is put in. Each page kind uses lines 1..N.
class ExchangePage {
 public:
  static constexpr int kLines = 53;
  static constexpr int kColumns = 78;

  ExchangePage();
  // The first 78 characters of the text, padded with blanks.
  void SetPageLine(int line, std::string_view text);
  // Overwrites at most `width` columns from `column` on (1-based), never past column 78.
  void PutPageField(int line, int column, int width, std::string_view text);
  // The same for a field of a page layout, `offset` lines down (a day or a rank).
  void PutPageField(const PageField& field, std::string_view text, int offset = 0) {
    PutPageField(field.line + offset, field.column, field.width, text);
  }
  // Columns column..column+width-1 as they stand.
  std::string_view ReadPageField(int line, int column, int width) const;
  // All 78 columns.
  std::string_view Line(int line) const;
  // For a line read from a file: the column (79 or more) of its first character other than a
  // blank past the 78 the page keeps, or 0. SetPageLine makes it 0.
  int Overflow(int line) const { return overflow_[static_cast<size_t>(line - 1)]; }
  void SetOverflow(int line, int column) { overflow_[static_cast<size_t>(line - 1)] = column; }

 private:
  std::array<std::array<char, kColumns>, kLines> lines_;
  std::array<int, kLines> overflow_{};
};

inline const std::string kDashLine(78, '-');

// Writes a page file safely: the lines go to a temporary file beside EXPORT.TXT, which is flushed
// and renamed over it by Commit(), so that an earlier page being edited is never half overwritten.
// Without Commit() the temporary file is removed and EXPORT.TXT stays as it was. A read-only
// EXPORT.TXT is refused (Failure) before anything is written.
class ExchangeFileWriter {
 public:
  static constexpr std::string_view kTemporaryExtension = ".~TX";

  // `remove_leftovers`: pages half written by runs that were killed go first; only a run that
  // holds the folder's lock may know that no other run is writing one.
  ExchangeFileWriter(FileSystem& fs, std::string target, bool remove_leftovers);
  ~ExchangeFileWriter();
  ExchangeFileWriter(const ExchangeFileWriter&) = delete;
  ExchangeFileWriter& operator=(const ExchangeFileWriter&) = delete;

  // The line's 78 characters and CR LF, at the end of what was written so far.
  void WritePageLine(const ExchangePage& page, int line);
  void Commit();

 private:
  FileSystem& fs_;
  std::string target_;
  std::string temporary_;
  std::unique_ptr<File> file_;
  int64_t written_ = 0;
  bool committed_ = false;
};

}  // namespace kvmaint
