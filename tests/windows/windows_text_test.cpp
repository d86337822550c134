// The conversions between the tool's UTF-8 and the system's UTF-16, for the console's text and
// the command line's words.
#include <gtest/gtest.h>

#include <string>

#include "windows/windows_text.h"

namespace kvmaint {
namespace {

TEST(WindowsText, Utf8BecomesUtf16AndWhatIsNoUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  const Case kCases[] = {
      {"", L""},
      {std::string("A\0B", 3), std::wstring(L"A\0B", 3)},
      {"\xC3\x89", L"\u00C9"},                        // É
      {"\xE2\x86\x90\xE2\x98\xBA", L"\u2190\u263A"},  // ←☺
      {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},          // beyond the first plane: a surrogate pair
      {"\xFF", L"\uFFFD"},
      {"\x90", L"\uFFFD"},                                // a code page byte alone
      {"a\xC3", L"a\uFFFD"},                              // cut at the end
      {"\xC3z", L"\uFFFDz"},                              // its continuation missing
      {"\xC0\x80", L"\uFFFD\uFFFD"},                      // an overlong NUL
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},            // a surrogate written as UTF-8
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(WideText(c.utf8), c.wide);
  }
}

TEST(WindowsText, Utf16BecomesUtf8AndALoneSurrogateTheReplacementCharacter) {
  struct Case {
    std::wstring wide;
    std::string utf8;
  };
  const Case kCases[] = {
      {L"", ""},
      {L"JOS\u00C9", "JOS\xC3\x89"},
      {L"\u20AC", "\xE2\x82\xAC"},
      {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {L"\xD83D", "\xEF\xBF\xBD"},
      {L"\xDE00x", "\xEF\xBF\xBDx"},
      {L"\xD83Dx", "\xEF\xBF\xBDx"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(Utf8Text(c.wide), c.utf8);
  }
}

// The console's text is written in pieces; a character cut at a piece's end waits for its rest.
TEST(WindowsText, TellsWhereTheWholeCharactersEnd) {
  struct Case {
    std::string text;
    size_t whole;
  };
  const Case kCases[] = {
      {"", 0},         {"abc", 3},          {"ab\xC3", 2},        {"ab\xC3\x89", 4},
      {"\xE2\x82", 0}, {"\xE2\x82\xAC", 3}, {"x\xF0\x9F\x98", 1}, {"x\xF0\x9F\x98\x80", 5},
      {"a\x80", 2},  // a stray continuation byte is no start of a character
      {"a\xFF", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(WholeCharacters(c.text), c.whole);
  }
}

}  // namespace
}  // namespace kvmaint
