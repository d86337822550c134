#include "page_file.h"

#include <algorithm>
#include <vector>

namespace kvmaint {

std::string PageFileBytes(const ExchangePage& page, int lines) {
  std::string bytes;
  for (int line = 1; line <= lines; ++line) {
    bytes += page.Line(line);
    bytes += "\r\n";
  }
  return bytes;
}

bool FileHolds(File& file, std::string_view bytes) {
  if (file.Size() != static_cast<int64_t>(bytes.size())) {
    return false;
  }
  std::vector<char> piece(bytes.size() + 1);
  // One byte more than expected, in case the file grew since its size was taken.
  size_t length = file.ReadAt(0, piece.data(), piece.size());
  return length == bytes.size() && std::equal(bytes.begin(), bytes.end(), piece.begin());
}

}  // namespace kvmaint
