/*
 * Converts between code points and UTF-8. Decoding sizes a sequence by its lead byte and refuses
 * malformed ones with nullopt; encoding picks the shortest form, the only one decoding accepts.
 */
#include "platform/utf8.h"

namespace kvmaint {

size_t Utf8Length(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  if (b < 0x80) {
    return 1;
  }
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they yield 0.
  if (b >= 0xC2 && b <= 0xDF) {
    return 2;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    return 4;
  }
  return 0;
}

// `at` must be below text.size(): the lead byte is read before any length check.
std::optional<Utf8Character> DecodeUtf8(std::string_view text, size_t at) {
  const size_t length = Utf8Length(text[at]);
  const auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) {
    return Utf8Character{lead, 1};
  }
  if (length == 0) {
    return std::nullopt;
  }
  // The bits the lead byte carries, and the least character that needs this many bytes.
  char32_t c = lead & (0x7Fu >> length);
  const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (text.size() - at < length) {
    return std::nullopt;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    // For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (next & 0x3Fu);
  }
  // E0 80 80 has valid continuation bytes but gives 0, below 0x800, so only this test refuses it.
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return std::nullopt;
  }
  return Utf8Character{c, length};
}

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace kvmaint
