#include "data/name_key.h"

#include <algorithm>

namespace kvmaint {

NameKey KeyOf(std::string_view stored) {
  auto trimmed = [](char c) { return c == ' ' || c == '\0'; };
  size_t first = 0;
  size_t end = std::min<size_t>(stored.size(), 30);
  while (end > 0 && trimmed(stored[end - 1])) {
    --end;
  }
  while (first < end && trimmed(stored[first])) {
    ++first;
  }
  NameKey key;
  std::copy(stored.begin() + static_cast<ptrdiff_t>(first),
            stored.begin() + static_cast<ptrdiff_t>(end), key.bytes.begin());
  key.bytes[31] = static_cast<char>(end - first);
  return key;
}

}  // namespace kvmaint
