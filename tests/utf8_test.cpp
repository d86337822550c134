// The one UTF-8 reader of the tool: pages and typed names into the code page, and the Windows
// console's text. It must refuse what is not UTF-8 byte for byte, at each edge of the ranges.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/utf8.h"

namespace kvmaint {
namespace {

TEST(Utf8, EachCharacterIsReadWholeAndEveryFormThatIsNoUtf8IsRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<char32_t> character;  // none: refused
  };
  const Case kCases[] = {
      {"NUL", std::string(1, '\0'), 0},
      {"the last single byte", "\x7F", 0x7F},
      {"the least of two bytes", "\xC2\x80", 0x80},
      {"the most of two bytes", "\xDF\xBF", 0x7FF},
      {"the least of three bytes", "\xE0\xA0\x80", 0x800},
      {"just below the surrogates", "\xED\x9F\xBF", 0xD7FF},
      {"just above the surrogates", "\xEE\x80\x80", 0xE000},
      {"the least of four bytes", "\xF0\x90\x80\x80", 0x10000},
      {"the last character", "\xF4\x8F\xBF\xBF", 0x10FFFF},
      {"a continuation byte alone", "\x80", std::nullopt},
      {"an overlong NUL", "\xC0\x80", std::nullopt},
      {"an overlong of two bytes", "\xC1\xBF", std::nullopt},
      {"an overlong of three bytes", "\xE0\x9F\xBF", std::nullopt},
      {"an overlong of four bytes", "\xF0\x8F\xBF\xBF", std::nullopt},
      {"the first surrogate", "\xED\xA0\x80", std::nullopt},
      {"the last surrogate", "\xED\xBF\xBF", std::nullopt},
      {"past the last character", "\xF4\x90\x80\x80", std::nullopt},
      {"a lead past the last character", "\xF5\x80\x80\x80", std::nullopt},
      {"a byte no UTF-8 has", "\xFF", std::nullopt},
      {"cut off after two of three bytes", "\xE2\x86", std::nullopt},
      {"cut off after three of four bytes", "\xF0\x9F\x98", std::nullopt},
      {"a continuation missing", "\xC3z", std::nullopt},
      {"the last continuation missing", "\xE2\x86z", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<Utf8Character> read = DecodeUtf8(c.bytes, 0);
    ASSERT_EQ(read.has_value(), c.character.has_value());
    if (read) {
      EXPECT_EQ(read->character, *c.character);
      EXPECT_EQ(read->length, c.bytes.size());
      std::string written;
      AppendUtf8(written, read->character);
      EXPECT_EQ(written, c.bytes);
    }
  }
}

TEST(Utf8, ACharacterIsReadWhereItStartsAndNotPastTheText) {
  const std::string text = "a\xC3\x89z\xC3";
  EXPECT_EQ(DecodeUtf8(text, 1)->character, 0xC9u);
  EXPECT_EQ(DecodeUtf8(text, 1)->length, 2u);
  EXPECT_EQ(DecodeUtf8(text, 3)->character, U'z');
  EXPECT_FALSE(DecodeUtf8(text, 4).has_value());  // its continuation would be past the end
  // A view that ends inside a character does not read past its end.
  EXPECT_FALSE(DecodeUtf8(std::string_view(text).substr(0, 2), 1).has_value());
}

}  // namespace
}  // namespace kvmaint
