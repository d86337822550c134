// LIST on a terminal: screen pages of eighteen, a key at each pause.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_files.h"
#include "listing.h"
#include "support/run.h"
#include "support/terminal_run.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::FreshTerminalSettings;
using testing::kHeader;
using testing::kPause;
using testing::Row;
using testing::Rows;
using testing::TempFolder;
using testing::TerminalRun;
using testing::UserFile;

// The listing as a person at a terminal sees it: screen pages of 18, a key at each pause.
TEST(ListUsers, PagesEighteenRecordsAtATimeOnATerminal) {
  struct Case {
    const char* what;
    int records;
    std::vector<std::string> keys;  // one typed at each pause
    std::string expected;
    bool stdin_at_end = false;
  };
  const Case cases[] = {
      {"empty file", 0, {}, kHeader},
      {"eighteen: no pause", 18, {}, kHeader + Rows(1, 18)},
      {"nineteen: SPACE goes on", 19, {" "}, kHeader + Rows(1, 18) + kPause + kHeader + Row(19)},
      {"nineteen: ENTER, letters and an arrow key are ignored",
       19,
       {"\r\nqY\x1b[A "},
       kHeader + Rows(1, 18) + kPause + kHeader + Row(19)},
      {"nineteen: ESC ends it", 19, {"\x1b"}, kHeader + Rows(1, 18) + kPause},
      {"nineteen: end of input ends it", 19, {}, kHeader + Rows(1, 18) + kPause, true},
      {"thirty-six: one pause", 36, {" "}, kHeader + Rows(1, 18) + kPause + kHeader + Rows(19, 36)},
      {"thirty-seven: two pauses",
       37,
       {" ", " "},
       kHeader + Rows(1, 18) + kPause + kHeader + Rows(19, 36) + kPause + kHeader + Row(37)},
  };
  // Output as the program writes it, so that the CR LF line ends arrive unchanged.
  termios raw_output = FreshTerminalSettings();
  raw_output.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, UserFile(c.records));
    TerminalRun::Options options;
    options.term = "dumb";  // no screen codes among the text
    options.stdin_at_end = c.stdin_at_end;
    TerminalRun run(folder.path(), {"list"}, raw_output, options);
    ASSERT_TRUE(run.started());
    size_t shown_up_to = 0;  // the end of the pause answered last, in c.expected
    for (const std::string& key : c.keys) {
      shown_up_to = c.expected.find(kPause, shown_up_to) + kPause.size();
      ASSERT_TRUE(run.WaitFor(Banner() + c.expected.substr(0, shown_up_to))) << run.shown();
      run.Type(key);
    }
    const int status = run.End();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(run.shown(), Banner() + c.expected);
  }
}

}  // namespace
}  // namespace kvmaint
