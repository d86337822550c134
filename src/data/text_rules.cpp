/*
 * Two byte-wise text helpers: trimming returns a view into the caller's text, which must outlive
 * it, while upper-casing returns a fresh copy.
 */
#include "data/text_rules.h"

namespace kvmaint {

std::string_view TrimBlanksAndNuls(std::string_view text) {
  auto trimmed = [](char c) { return c == ' ' || c == '\0'; };
  size_t first = 0;
  size_t end = text.size();
  while (first < end && trimmed(text[first])) {
    ++first;
  }
  while (end > first && trimmed(text[end - 1])) {
    --end;
  }
  return text.substr(first, end - first);
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // Only ASCII a-z changes, so bytes outside that range pass through.
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return upper;
}

}  // namespace kvmaint
