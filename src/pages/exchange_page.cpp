/*
 * Keeps a page as fixed-width lines of characters, with lines and columns counted from 1. Setting
 * a line blanks it first, while putting a field changes only the characters it covers, so
 * templates go in before fields. Line numbers are used as indexes without a check, so callers must
 * keep them in range.
 */
#include "pages/exchange_page.h"

#include <algorithm>

namespace kvmaint {

ExchangePage::ExchangePage() {
  for (auto& line : lines_) {
    line.fill('\0');
  }
}

void ExchangePage::SetPageLine(int line, std::string_view text) {
  auto& target = lines_[static_cast<size_t>(line - 1)];
  target.fill(' ');
  SetOverflow(line, 0);
  std::copy_n(text.begin(), std::min<size_t>(text.size(), kColumns), target.begin());
}

void ExchangePage::PutPageField(int line, int column, int width, std::string_view text) {
  auto& target = lines_[static_cast<size_t>(line - 1)];
  // Nothing is put past column 78: at column 70 at most 9 characters fit. The column must not
  // exceed 79. A text shorter than the field leaves the remaining characters as they were.
  size_t n = std::min({static_cast<size_t>(width), text.size(), static_cast<size_t>(79 - column)});
  std::copy_n(text.begin(), n, target.begin() + (column - 1));
}

std::string_view ExchangePage::ReadPageField(int line, int column, int width) const {
  return Line(line).substr(static_cast<size_t>(column - 1), static_cast<size_t>(width));
}

std::string_view ExchangePage::Line(int line) const {
  const auto& source = lines_[static_cast<size_t>(line - 1)];
  return {source.data(), source.size()};
}

std::string ExchangePage::FileLine(int line) const {
  std::string bytes(Line(line));
  bytes += "\r\n";
  return bytes;
}

}  // namespace kvmaint
