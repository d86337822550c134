// CHECK on a terminal: beside a run that holds the folder, and the glyphs it shows there.

#include <gtest/gtest.h>

#include <string>

#include "check_folders.h"
#include "support/run.h"
#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace kvmaint {
namespace {

using testing::Closing;
using testing::FreshTerminalSettings;
using testing::HasLine;
using testing::LocaleInstalled;
using testing::MakeCleanFolder;
using testing::RunBinary;
using testing::RunResult;
using testing::State;
using testing::TempFolder;
using testing::TerminalRun;
using testing::WithHostileBackupName;

// Runs CHECK where a terminal is involved. One test parks a deletion at its question, so that it
// holds the folder while a CHECK through a pipe reports on it. The other gives CHECK the terminal
// and reads back the glyphs shown for control bytes. Each must wait, for the question or for the
// end of the run, before it looks.
TEST(CheckTest, AnotherRunsTemporariesAreNotCalledLeftovers) {
  TempFolder folder;
  MakeCleanFolder(folder);
  TerminalRun holder(folder.path(), {"delete", "john", "smith"}, FreshTerminalSettings(), {});
  ASSERT_TRUE(holder.started());
  // The question on the screen shows that the deletion has got as far as its wait; a CHECK started
  // sooner might find the folder free.
  ASSERT_TRUE(holder.WaitFor("Delete Record [Y]es / [N]o")) << holder.shown();
  folder.Write("K7QX2M9A.~DA", "x");
  // Taken after the planted file, so that a difference can only come from the time CHECK runs.
  const auto before = State(folder);
  const RunResult busy = RunBinary(folder.path(), {"check"});
  EXPECT_EQ(busy.status, 0) << busy.out;
  EXPECT_TRUE(busy.out.find("\r\nThis Folder Is In Use By Process " + std::to_string(holder.pid()) +
                            " (" + testing::HolderCommand({"delete", "john", "smith"}) + ")") !=
              std::string::npos)
      << busy.out;
  EXPECT_TRUE(
      HasLine(busy.out, "Its Temporary Files Are Its Own And Are Not Counted As Leftovers."));
  EXPECT_TRUE(HasLine(busy.out, "Note: K7QX2M9A.~DA Belongs To The Run Working In This Folder."))
      << busy.out;
  // The planted file counts as one note and not as attention, hence also status 0.
  EXPECT_TRUE(busy.out.ends_with(Closing(0, 1, 0) + "\r\n")) << busy.out;
  EXPECT_EQ(State(folder), before);
  holder.Type("n");
  holder.End();
}

TEST(CheckTest, ATerminalShowsTheCodePageGlyphs) {
  if (!LocaleInstalled("C.UTF-8")) {
    GTEST_SKIP() << "the locale C.UTF-8 is not installed";
  }
  TempFolder folder;
  const std::string head = WithHostileBackupName(folder);
  TerminalRun::Options options;
  options.environment = {{"LC_ALL", "C.UTF-8"}};
  TerminalRun run(folder.path(), {"check"}, FreshTerminalSettings(), options);
  ASSERT_TRUE(run.started());
  const int status = run.End();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.shown();
  // ESC is shown as ← and LF as ◙.
  EXPECT_NE(run.shown().find(head + "EVIL←[2J◙X (RESTORE"), std::string::npos) << run.shown();
  EXPECT_EQ(run.shown().find("EVIL\x1b"), std::string::npos);
}

}  // namespace
}  // namespace kvmaint
