#include "windows_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/utf8.h"

namespace kvmaint {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendWide(std::wstring& text, char32_t c) {
  if (c < 0x10000) {
    text += static_cast<wchar_t>(c);
  } else {
    c -= 0x10000;
    text += static_cast<wchar_t>(0xD800 + (c >> 10));
    text += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::wstring WideText(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  size_t at = 0;
  while (at < utf8.size()) {
    // A byte that is not part of a whole character is one U+FFFD, as a UTF-8 terminal shows it.
    const Utf8Character c = DecodeUtf8(utf8, at).value_or(Utf8Character{kReplacement, 1});
    AppendWide(wide, c.character);
    at += c.length;
  }
  return wide;
}

std::string Utf8Text(std::wstring_view wide) {
  std::string text;
  text.reserve(wide.size());
  for (size_t at = 0; at < wide.size(); ++at) {
    const auto unit = static_cast<char32_t>(wide[at]);
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < wide.size()) {
      const auto low = static_cast<char32_t>(wide[at + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++at;
        continue;
      }
    }
    AppendUtf8(text, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  return text;
}

size_t WholeCharacters(std::string_view text) {
  const size_t size = text.size();
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) {
      continue;  // a continuation byte: its lead is further back
    }
    const size_t needed = std::max<size_t>(Utf8Length(text[size - back]), 1);
    return needed > back ? size - back : size;
  }
  return size;
}

}  // namespace kvmaint
