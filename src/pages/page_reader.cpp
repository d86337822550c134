#include "pages/page_reader.h"

#include <algorithm>
#include <climits>
#include <string>

#include "data/text_rules.h"

namespace kvmaint {

namespace {

constexpr int kCtrlZ = 26;
constexpr size_t kReadSize = 32 * 1024;

struct KindEntry {
  std::string_view word;
  PageKind kind;
  int lines;
  std::string_view name;
};

// Tested in this order, so a first line holding both USER and CHAMPION is a user page.
constexpr KindEntry kKinds[] = {
    {"USER", PageKind::kUser, 53, "User"},
    {"CHAMPION", PageKind::kChampion, 49, "Champion"},
    {"TOP-TEN", PageKind::kTopTen, 23, "Top-Ten"},
};

}  // namespace

int PageLines(PageKind kind) {
  for (const KindEntry& entry : kKinds) {
    if (entry.kind == kind) {
      return entry.lines;
    }
  }
  return 0;
}

PageLineReader::PageLineReader(File& file) : file_(file), buffer_(kReadSize) {}

// Gives the next byte without consuming it, or -1 at the end. It refills only a used-up buffer, so
// a CR that is the last byte of one block still sees the LF that opens the next.
int PageLineReader::Peek() {
  if (position_ == length_) {
    if (at_end_) {
      return -1;
    }
    length_ = file_.ReadAt(file_offset_, buffer_.data(), buffer_.size());
    file_offset_ += static_cast<int64_t>(length_);
    position_ = 0;
    if (length_ == 0) {
      at_end_ = true;
      return -1;
    }
  }
  // Without the cast, byte 255 would become -1 where char is signed and pass for the end.
  int c = static_cast<unsigned char>(buffer_[position_]);
  if (c == kCtrlZ) {
    at_end_ = true;
    length_ = position_;  // the Ctrl-Z and all after it are never read
    return -1;
  }
  return c;
}

int PageLineReader::Next() {
  int c = Peek();
  if (c >= 0) {
    ++position_;
  }
  return c;
}

// False only when no byte was left: an empty line with its line end counts as found, and so does a
// last line without one. Line n is set either way, to empty text at the end of input.
bool PageLineReader::ReadPageLine(ExchangePage& page, int n) {
  std::string text;
  bool any = false;
  int overflow = 0;
  size_t past = 0;  // characters after the 78th, counted until one is not a blank
  for (;;) {
    int c = Next();
    if (c < 0) {
      break;
    }
    any = true;
    if (c == '\r') {
      if (Peek() == '\n') {
        Next();
      }
      break;
    }
    if (c == '\n') {
      break;
    }
    if (text.size() < ExchangePage::kColumns) {
      text.push_back(static_cast<char>(c));
    } else if (overflow == 0) {
      ++past;
      if (c != ' ') {
        // The column of the first non-blank past the edge: two blanks and then an X after column
        // 78 give 81. Blanks alone leave it at 0.
        overflow = static_cast<int>(std::min<size_t>(ExchangePage::kColumns + past, INT_MAX));
      }
    }
  }
  page.SetPageLine(n, text);
  page.SetOverflow(n, overflow);
  return any;
}

// On failure the kind is empty and the message set, but page has already been written to.
PageRead ReadExchangePage(File& file, ExchangePage& page, const std::string& file_name) {
  PageLineReader reader(file);
  bool first_line_read = reader.ReadPageLine(page, 1);
  const std::string first_line = UpperCase(page.Line(1));
  const KindEntry* found = nullptr;
  for (const KindEntry& entry : kKinds) {
    if (first_line.find(entry.word) != std::string::npos) {
      found = &entry;
      break;
    }
  }
  if (!first_line_read || found == nullptr) {
    return {std::nullopt, "Invalid Import File, Aborting."};
  }
  int lines_found = 1;
  // Goes on after the input ends, which blanks the remaining lines of the page. Lines after the
  // kind's last one are not looked at.
  for (int n = 2; n <= found->lines; ++n) {
    if (reader.ReadPageLine(page, n)) {
      ++lines_found;
    }
  }
  if (lines_found < found->lines) {
    // Importing the missing lines as blanks would wipe the fields on them.
    return {std::nullopt, file_name + " File Is Incomplete: " + std::to_string(lines_found) +
                              " Of The " + std::to_string(found->lines) + " Lines Of A " +
                              std::string(found->name) + " Page Found, Aborting."};
  }
  return {found->kind, {}};
}

}  // namespace kvmaint
