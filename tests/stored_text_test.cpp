#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/code_page.h"
#include "data/records.h"
#include "support/run.h"
#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace kvmaint {
namespace {

using testing::FreshTerminalSettings;
using testing::LocaleInstalled;
using testing::RunBinary;
using testing::RunResult;
using testing::TempFolder;
using testing::TerminalRun;

constexpr char kUtf8Locale[] = "C.UTF-8";

// ESC [ 2 J (clear the screen), a code page letter (0x82, é) and a NUL, as a player may have
// chosen or a DOS program left them.
const std::string kHostileName("EVIL\x1b[2J\x82\0X", 11);

std::string UserFile(const std::vector<std::string>& names) {
  std::vector<UserRecord> records(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    records[i].SetFullName(names[i]);
  }
  return testing::Bytes(records);
}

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

// EXPORT's page of ANNA, its monthly wins (line 12, columns 33 to 39) holding 99999 and ESC [.
std::string PageWithEscapeInAValue() {
  TempFolder folder;
  folder.Write("KARVELON.DAT", UserFile({"ANNA"}));
  RunBinary(folder.path(), {"export", "anna"});
  std::string page = folder.Read("EXPORT.TXT");
  return page.replace(page.find("[", page.find("MONTHLY WINS")) + 1, 7, "99999\x1b[");
}

struct ScreenCase {
  const char* what;
  const char* locale;
  std::vector<std::string> arguments;
  std::vector<std::string> names;
  std::vector<std::string> shown;
  std::vector<std::string> not_shown;
  std::string keys = {};  // for a run that asks
  std::string page = {};  // EXPORT.TXT, when not empty
};

// On a terminal, stored text and names said back reach the screen only as glyphs or '?'.
TEST(StoredTextTest, ATerminalShowsStoredTextAsCodePageGlyphsOrQuestionMarks) {
  if (!LocaleInstalled(kUtf8Locale)) {
    GTEST_SKIP() << "the locale " << kUtf8Locale << " is not installed";
  }
  const std::string blanks19(19, ' ');
  const ScreenCase kCases[] = {
      {"LIST in a UTF-8 locale",
       kUtf8Locale,
       {"list"},
       {kHostileName},
       {"Record #01  EVIL←[2Jé X" + blanks19 + "\r"},
       {"EVIL\x1b"}},
      {"LIST in the C locale",
       "C",
       {"list"},
       {kHostileName},
       {"Record #01  EVIL?[2J? X" + blanks19 + "\r"},
       {"EVIL\x1b", "\x82"}},
      {"a name typed in UTF-8 is found in the code page and said back as typed",
       kUtf8Locale,
       {"delete", "JOSÉ"},
       {"ANNA", "JOS\x90"},
       {"Searching For: JOSÉ\r", "Found JOSÉ At Record #2\r"},
       {"\x90"},
       "n"},
      {"an escape sequence typed as a name is said back harmless",
       "C",
       {"delete", "\x1b[5m"},
       {"ANNA"},
       {"Searching For: ?[5M\r", "?[5M Record Not Found.\r"},
       {"\x1b[5M"}},
      {"a page's value said back by IMPORT",
       kUtf8Locale,
       {"import"},
       {"ANNA"},
       {"Page Line 12: \"99999←[\" Is Out Of Range For Its Field.\r"},
       {"99999\x1b"},
       {},
       PageWithEscapeInAValue()},
  };
  for (const ScreenCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string users = UserFile(c.names);
    folder.Write("KARVELON.DAT", users);
    if (!c.page.empty()) {
      folder.Write("EXPORT.TXT", c.page);
    }
    TerminalRun::Options options;
    options.environment = {{"LC_ALL", c.locale}};
    TerminalRun run(folder.path(), c.arguments, FreshTerminalSettings(), options);
    ASSERT_TRUE(run.started());
    run.Type(c.keys);
    int status = run.End();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.shown();
    for (const std::string& text : c.shown) {
      EXPECT_NE(run.shown().find(text), std::string::npos) << text << " in:\n" << run.shown();
    }
    for (const std::string& text : c.not_shown) {
      EXPECT_EQ(run.shown().find(text), std::string::npos) << text << " in:\n" << run.shown();
    }
    EXPECT_EQ(folder.Read("KARVELON.DAT"), users);
  }
}

// A pipe or a file gets the stored bytes and the typed name as they are, whatever the locale.
TEST(StoredTextTest, APipeGetsTheBytesAsStored) {
  TempFolder folder;
  const std::string users = UserFile({kHostileName});
  folder.Write("KARVELON.DAT", users);
  const std::string stored_name = users.substr(0, 30);
  for (const char* locale : {kUtf8Locale, "C"}) {
    SCOPED_TRACE(locale);
    RunResult list = RunBinary(folder.path(), {"list"}, {}, {{"LC_ALL", locale}});
    EXPECT_NE(list.out.find("\r\nRecord #01  " + stored_name + "\r\n"), std::string::npos)
        << list.out;
    RunResult deleted =
        RunBinary(folder.path(), {"delete", "\x1b[5m\x82"}, {}, {{"LC_ALL", locale}});
    EXPECT_NE(deleted.out.find("\r\n\x1b[5M\x82 Record Not Found.\r\n"), std::string::npos)
        << deleted.out;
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
