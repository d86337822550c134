#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pages/exchange_page.h"
#include "platform/file_system.h"

namespace kvmaint {

// Lines 1..lines of the page as a page file holds them: each line's 78 characters and CR LF,
// the same bytes EXPORT writes.
std::string PageFileBytes(const ExchangePage& page, int lines);

// The same page for an editor that works in UTF-8: each line's bytes as their code page 437
// glyphs (NUL stays NUL), then CR LF.
std::string Utf8PageFileBytes(const ExchangePage& page, int lines);

// Whether the file holds exactly these bytes; a file grown large is told by its size, unread.
bool FileHolds(File& file, std::string_view bytes);

// A page file an editor wrote in UTF-8 (a byte-order mark before it is skipped), back in the
// code page as a read-only file; or, when a character cannot be, its place: the line (each
// CR LF, CR or LF ends one, as the page reader counts them) and the column in characters, both
// from 1.
struct CodePagePage {
  std::unique_ptr<File> file;  // nullptr when a character could not be converted
  std::string bytes;           // what the file holds
  int line = 0;
  int column = 0;
  bool valid_utf8 = false;  // whether that character was UTF-8 (with no code page byte) at all
};
CodePagePage ReadUtf8PageFile(File& edited, const std::string& name);

}  // namespace kvmaint
