#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvmaint {

// One UTF-8 character and the bytes it took.
struct Utf8Character {
  char32_t character;
  size_t length;
};

// How many bytes a UTF-8 character with this first byte takes: 1 to 4, or 0 where the byte
// cannot start one (a continuation byte, or a lead of an overlong form or past U+10FFFF).
size_t Utf8Length(char lead);

// The UTF-8 character that starts at `at`, strictly: no overlong forms, no surrogates, nothing
// past U+10FFFF, nothing cut off at the end of the text. Nothing where the bytes are none of it.
std::optional<Utf8Character> DecodeUtf8(std::string_view text, size_t at);

// Appends the character's UTF-8 bytes.
void AppendUtf8(std::string& text, char32_t character);

}  // namespace kvmaint
