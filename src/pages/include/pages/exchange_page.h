#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kvmaint {

// The three page kinds, told apart by the word in line 1.
enum class PageKind { kUser, kChampion, kTopTen };

// The one of the three that belongs to the kind, for what is kept once for each kind of page.
template <typename T>
const T& OfKind(PageKind kind, const T& user, const T& champion, const T& top_ten) {
  switch (kind) {
    case PageKind::kUser:
      return user;
    case PageKind::kChampion:
      return champion;
    case PageKind::kTopTen:
      break;
  }
  return top_ten;
}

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
  // The line as the page file holds it: its 78 columns and CR LF.
  std::string FileLine(int line) const;
  // For a line read from a file: the column (79 or more) of its first character other than a
  // blank past the 78 the page keeps, or 0. SetPageLine makes it 0.
  int Overflow(int line) const { return overflow_[static_cast<size_t>(line - 1)]; }
  void SetOverflow(int line, int column) { overflow_[static_cast<size_t>(line - 1)] = column; }

 private:
  std::array<std::array<char, kColumns>, kLines> lines_;
  std::array<int, kLines> overflow_{};
};

inline const std::string kDashLine(78, '-');

}  // namespace kvmaint
