// Stored text and names said back on a terminal: glyphs or question marks, never control bytes.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stored_text.h"
#include "support/run.h"
#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace kvmaint {
namespace {

using testing::FreshTerminalSettings;
using testing::kHostileName;
using testing::kUtf8Locale;
using testing::LocaleInstalled;
using testing::RunBinary;
using testing::TempFolder;
using testing::TerminalRun;
using testing::UserFile;

// EXPORT's page of ANNA, its monthly wins (line 12, columns 33 to 39) holding 99999 and ESC [.
std::string PageWithEscapeInAValue() {
  // This folder is scratch, apart from the one the test runs in. The page still fits there because
  // both user files are built from the single name ANNA.
  TempFolder folder;
  folder.Write("KARVELON.DAT", UserFile({"ANNA"}));
  RunBinary(folder.path(), {"export", "anna"});
  std::string page = folder.Read("EXPORT.TXT");
  // The first "[" after the MONTHLY WINS label opens the value. Five digits, ESC and "[" make
  // exactly the 7 bytes they replace, so the page keeps its length and whatever follows stays in
  // its column.
  return page.replace(page.find("[", page.find("MONTHLY WINS")) + 1, 7, "99999\x1b[");
}

// One run of the program: the names fill the user file, and afterwards each text in shown must be
// found in the terminal's output and each in not_shown must be absent.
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
  // Without the locale the whole test is skipped, its C locale rows included.
  if (!LocaleInstalled(kUtf8Locale)) {
    GTEST_SKIP() << "the locale " << kUtf8Locale << " is not installed";
  }
  // The hostile name is 11 bytes and the name field 30, so 19 blanks fill it. The NUL inside the
  // name is shown as a blank too.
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
    // LC_ALL overrides the other locale variables, so the machine's own settings can't change a
    // row's outcome.
    options.environment = {{"LC_ALL", c.locale}};
    TerminalRun run(folder.path(), c.arguments, FreshTerminalSettings(), options);
    // A failed start ends the whole test, not just this row, as ASSERT returns from the function.
    ASSERT_TRUE(run.started());
    // Only the delete that finds a match has a key to type, the "n" that declines it.
    run.Type(c.keys);
    int status = run.End();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.shown();
    for (const std::string& text : c.shown) {
      EXPECT_NE(run.shown().find(text), std::string::npos) << text << " in:\n" << run.shown();
    }
    // Choose these texts with care in UTF-8 rows, since a glyph's own bytes count. É is C3 89, so
    // a bare 0x90 can be ruled out beside it, but ← is E2 86 90 and would match.
    for (const std::string& text : c.not_shown) {
      EXPECT_EQ(run.shown().find(text), std::string::npos) << text << " in:\n" << run.shown();
    }
    // Declined, unmatched and refused runs alike must leave the user file byte for byte as it was.
    EXPECT_EQ(folder.Read("KARVELON.DAT"), users);
  }
}

}  // namespace
}  // namespace kvmaint
