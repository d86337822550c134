#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages/exchange_page.h"
#include "platform/file_system.h"

namespace kvmaint {

// Lines a page of the kind has.
int PageLines(PageKind kind);

// Reads one line at a time from an exchange file: CR LF, CR alone and LF alone each end a line,
// Ctrl-Z ends the file. Only the first 78 characters of a line are kept, however long it is.
class PageLineReader {
 public:
  explicit PageLineReader(File& file);
  // Reads the next line into page line n (blank-padded). False when the file had ended
  // before it, leaving page line n all blanks.
  bool ReadPageLine(ExchangePage& page, int n);

 private:
  int Next();  // the next byte, or -1 at the end (Ctrl-Z included, which is never consumed)
  int Peek();

  File& file_;
  std::vector<char> buffer_;
  int64_t file_offset_ = 0;
  size_t position_ = 0;
  size_t length_ = 0;
  bool at_end_ = false;
};

// What reading a page file gave: its kind, or no kind and the one console line that says why
// (an unknown or an incomplete page).
struct PageRead {
  std::optional<PageKind> kind;
  std::string refusal;
};

// Reads an exchange file into the page and recognises its kind by line 1. `file_name` is the
// name the refusal gives the file.
PageRead ReadExchangePage(File& file, ExchangePage& page, const std::string& file_name);

}  // namespace kvmaint
