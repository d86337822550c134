// Stored text into a pipe or a file, and names typed on the command line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/code_page.h"
#include "data/records.h"
#include "stored_text.h"
#include "support/run.h"
#include "support/system_calls.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::kHostileName;
using testing::kUtf8Locale;
using testing::LocaleInstalled;
using testing::RunBinary;
using testing::RunResult;
using testing::TempFolder;
using testing::UserFile;

// Every byte has its own glyph, which converts back to it, and no terminal view of a byte holds
// a control byte.
TEST(StoredTextTest, EveryByteHasAGlyphOfItsOwn) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    CodePageText back = Utf8ToCodePage(CodePageToUtf8(byte));
    EXPECT_TRUE(back.converted);
    EXPECT_EQ(back.bytes, byte);
    for (TextView view : {TextView::kCodePage437, TextView::kAscii}) {
      for (char c : ShowStoredText(byte, view)) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F);
      }
    }
  }
}

// A pipe or a file gets the stored bytes and the typed name as they are, whatever the locale.
TEST(StoredTextTest, APipeGetsTheBytesAsStored) {
  struct Typed {
    std::string name;
    std::string said_back;  // only a to z upper-cased
    bool is_bytes;          // a byte that is no character, which only a command line of bytes has
  };
  const Typed kTyped[] = {
      {"\x1b[5m\x82", "\x1b[5M\x82", true},
      {"\x1b[5m\xc3\xa9", "\x1b[5M\xc3\xa9", false},  // ESC [ 5 m é in UTF-8
  };
  TempFolder folder;
  const std::string users = UserFile({kHostileName});
  folder.Write("KARVELON.DAT", users);
  const std::string stored_name = users.substr(0, 30);
  for (const char* locale : {kUtf8Locale, "C"}) {
    SCOPED_TRACE(locale);
    RunResult list = RunBinary(folder.path(), {"list"}, {}, {{"LC_ALL", locale}});
    EXPECT_NE(list.out.find("\r\nRecord #01  " + stored_name + "\r\n"), std::string::npos)
        << list.out;
    for (const Typed& typed : kTyped) {
      if (typed.is_bytes && !testing::CommandLineTakesBytes()) {
        continue;
      }
      SCOPED_TRACE(typed.said_back);
      RunResult deleted =
          RunBinary(folder.path(), {"delete", typed.name}, {}, {{"LC_ALL", locale}});
      EXPECT_NE(deleted.out.find("\r\n" + typed.said_back + " Record Not Found.\r\n"),
                std::string::npos)
          << deleted.out;
    }
  }
}

struct LookupCase {
  const char* what;
  const char* locale;
  std::vector<std::string> names;
  std::string typed;
  std::string found;  // the line that tells the match, or that there is none
  std::string keys;   // the answer to the question, when there is a match
};

// The typed bytes first; then, in a UTF-8 locale, the name in the code page.
TEST(StoredTextTest, FindsATypedUtf8NameInTheCodePage) {
  if (!LocaleInstalled(kUtf8Locale)) {
    GTEST_SKIP() << "the locale " << kUtf8Locale << " is not installed";
  }
  const LookupCase kCases[] = {
      {"UTF-8 locale", kUtf8Locale, {"ANNA", "JOS\x90"}, "JOSÉ", "Found JOS\x90 At Record #2", "n"},
      {"the C locale: bytes only", "C", {"ANNA", "JOS\x90"}, "JOSÉ", "JOSÉ Record Not Found.", ""},
      {"the typed bytes come first",
       kUtf8Locale,
       {"JOS\x90", "JOSÉ"},
       "JOSÉ",
       "Found JOSÉ At Record #2",
       "n"},
      {"a character with no code page byte matches none",
       kUtf8Locale,
       {"ZO\x89"},
       "ZOË",
       "ZOË Record Not Found.",
       ""},
  };
  for (const LookupCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string users = UserFile(c.names);
    folder.Write("KARVELON.DAT", users);
    RunResult result =
        RunBinary(folder.path(), {"delete", c.typed}, c.keys, {{"LC_ALL", c.locale}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\r\n" + c.found + "\r\n"), std::string::npos) << result.out;
    EXPECT_EQ(folder.Read("KARVELON.DAT"), users);
  }
}

}  // namespace
}  // namespace kvmaint
