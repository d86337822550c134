// Two real runs in one folder at once: while one run that may write holds the folder, at its
// question on a pseudo-terminal, every other such run is refused and changes nothing.

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "folder_lock.h"
#include "support/run.h"
#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::FreshTerminalSettings;
using testing::HolderCommand;
using testing::kBusyTail;
using testing::MakeFolderForEveryCommand;
using testing::Players;
using testing::RunBinary;
using testing::RunResult;
using testing::TempFolder;
using testing::TerminalRun;
using testing::ToolEmulator;

using Files = std::map<std::string, std::string>;

// Once this text is on the holder's screen the deletion is waiting for its answer. The tests wait
// for it before starting a second run, which could otherwise get to the folder first.
constexpr char kQuestion[] = "Delete Record [Y]es / [N]o";

// The pattern of the line that names the holding run, the tool with these arguments: its
// process, its command line, its start.
std::string HolderLine(pid_t pid, const std::vector<std::string>& arguments) {
  // Puts a backslash before each character that has a meaning in a pattern, so the command line is
  // matched literally: "a+b" becomes "a\+b".
  const std::string command =
      std::regex_replace(HolderCommand(arguments), std::regex("[().+*?^$|\\[\\]{}\\\\]"), "\\$&");
  // The parentheses are escaped, so this pattern adds no capture group; a caller can count its own
  // groups from 1. Only the shape of the start time is checked, as its value differs with each
  // run.
  return "This Folder Is In Use By Process " + std::to_string(pid) + " \\(" + command +
         "\\), Started [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.";
}

// The temporary stream is closed at the end of its statement, so the script is complete before it
// is made executable and run. A failed ASSERT here leaves only this helper, not the calling test.
void WriteScript(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

TEST(FolderLock, EveryOtherWritingRunIsRefusedWhileADeletionWaitsAtItsQuestion) {
  TempFolder folder;
  MakeFolderForEveryCommand(folder);
  const Files before = folder.Snapshot();

  TerminalRun holder(folder.path(), {"delete", "john", "smith"}, FreshTerminalSettings(), {});
  ASSERT_TRUE(holder.started());
  ASSERT_TRUE(holder.WaitFor(kQuestion)) << holder.shown();
  // Used with regex_match, so the banner, the holder's line, a blank line and the closing line
  // must be the whole output, with no question or other text around them.
  const std::regex refusal(std::regex_replace(Banner(), std::regex("[().]"), "\\$&") + "\r\n" +
                           HolderLine(holder.pid(), {"delete", "john", "smith"}) + "\r\n\r\n" +
                           kBusyTail + "\r\n");

  const std::vector<std::string> commands[] = {
      {"export", "ann", "lee"}, {"export", "champion"},   {"export", "top-ten"}, {"import"},
      {"reset", "ann", "lee"},  {"delete", "ann", "lee"}, {"restore"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front() + " " + command.back());
    // A run that is not refused shows its usual lines, and its question reads the end of input.
    const RunResult second = RunBinary(folder.path(), command);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "");
    EXPECT_TRUE(std::regex_match(second.out, refusal)) << second.out;
    EXPECT_EQ(folder.Snapshot(), before);
  }
  // The listing writes nothing and is not kept out.
  const RunResult listing = RunBinary(folder.path(), {"list"});
  // The holder has not been answered yet, so John is still listed as the second record.
  EXPECT_EQ(listing.status, 0);
  EXPECT_NE(listing.out.find("Record #02  JOHN SMITH"), std::string::npos) << listing.out;

  ASSERT_TRUE(holder.WaitForKeyMode());
  holder.Type("y");
  // End gives a wait status, not an exit code, hence the macros.
  const int status = holder.End();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << holder.shown();
  EXPECT_NE(holder.shown().find("JOHN SMITH's Record Has Been Deleted."), std::string::npos)
      << holder.shown();
  Files after = before;
  // Records are 308 bytes long and John's is the second, at bytes 308 to 615. Joining what lies
  // before 308 and from 616 on leaves Ann and Mary.
  after[kUserFile] = before.at(kUserFile).substr(0, 308) + before.at(kUserFile).substr(616);
  after[kBackupFile] = before.at(kUserFile);
  EXPECT_EQ(folder.Snapshot(), after);

  // The lock went with the process.
  EXPECT_EQ(RunBinary(folder.path(), {"export", "ann", "lee"}).status, 0);
}

TEST(FolderLock, ARestoreWaitingAtItsQuestionKeepsEveryOtherWritingRunOut) {
  TempFolder folder;
  MakeFolderForEveryCommand(folder);
  // Other players than in the user file, so that the exchange at the end can be seen in the bytes.
  folder.Write(kBackupFile, Players({"ANN LEE", "BOB KING"}));
  const Files before = folder.Snapshot();

  TerminalRun holder(folder.path(), {"restore"}, FreshTerminalSettings(), {});
  ASSERT_TRUE(holder.started());
  ASSERT_TRUE(holder.WaitFor("Restore KARVELON.OLD As KARVELON.DAT [Y]es / [N]o"))
      << holder.shown();
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"restore"}, {"delete", "ann", "lee"}}) {
    SCOPED_TRACE(command.front());
    // The answer is supplied, so a run that wrongly got past the lock could go on to change files,
    // and the snapshot would show it.
    const RunResult second = RunBinary(folder.path(), command, "y");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "");
    EXPECT_TRUE(std::regex_search(
        second.out, std::regex(HolderLine(holder.pid(), {"restore"}) + "\r\n\r\n" + kBusyTail)))
        << second.out;
    EXPECT_EQ(folder.Snapshot(), before);
  }

  ASSERT_TRUE(holder.WaitForKeyMode());
  holder.Type("y");
  const int status = holder.End();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << holder.shown();
  Files after = before;
  // A restore swaps the two files: the former user file becomes the backup and is not lost.
  std::swap(after[kUserFile], after[kBackupFile]);
  EXPECT_EQ(folder.Snapshot(), after);
}

// The edit is not refused at its start. Its editor runs first, and only afterwards does the
// command find the folder held, so the user's work must survive the refusal.
TEST(FolderLock, AnEditThatFindsTheFolderBusyKeepsThePageItWasGiven) {
  TempFolder folder;
  TempFolder scratch;  // the editor script and the private page
  MakeFolderForEveryCommand(folder);
  const Files before = folder.Snapshot();
  // The loop leaves the last argument in "page", whatever comes before it. The printf adds six
  // bytes without a line end.
  WriteScript(scratch.PathOf("editor.sh"),
              "#!/bin/sh\nfor page; do :; done\nprintf 'EDITED' >> \"$page\"\n");

  TerminalRun holder(folder.path(), {"delete", "john", "smith"}, FreshTerminalSettings(), {});
  ASSERT_TRUE(holder.WaitFor(kQuestion)) << holder.shown();
  // TMPDIR points to the scratch folder, so the kept page lands there and the game folder's
  // snapshot can stay equal.
  const RunResult edit =
      RunBinary(folder.path(), {"edit", "ann", "lee"}, "",
                {{"VISUAL", scratch.PathOf("editor.sh")}, {"TMPDIR", scratch.path()}});
  EXPECT_EQ(edit.status, 1);
  EXPECT_EQ(edit.err, "");
  std::smatch kept;
  ASSERT_TRUE(std::regex_search(
      edit.out, kept,
      std::regex("\r\n" + HolderLine(holder.pid(), {"delete", "john", "smith"}) +
                 "\r\n\r\nThe Edited Page Is Kept In (.*)\\.\r\n\r\nNothing Changed. Copy It To "
                 "EXPORT.TXT And Run IMPORT When That One Has Ended.\r\n$")))
      << edit.out;
  const std::string kept_path = kept[1];
  // Must hold before the next line: taking a substring that starts beyond the end of a shorter
  // path would throw.
  ASSERT_EQ(kept_path.substr(0, scratch.path().size() + 1), scratch.path() + "/");
  const std::string page = scratch.Read(kept_path.substr(scratch.path().size() + 1));
  // 53 times 80 is 4240 bytes of page, and the six of EDITED make 4246.
  EXPECT_EQ(page.size(), 53u * 80 + 6);
  // Only the first 80 bytes are compared, because EXPORT.TXT holds Mary's page and the edited one
  // is Ann's.
  EXPECT_TRUE(page.starts_with(folder.Read("EXPORT.TXT").substr(0, 80))) << page;
  EXPECT_TRUE(page.ends_with("EDITED"));
  EXPECT_EQ(folder.Snapshot(), before);
  holder.Type("n");
  holder.End();
}

// The editor script itself runs a writing command in the same folder; that export would be refused
// if the edit held the folder while its editor is open.
TEST(FolderLock, AnEditKeepsNobodyOutWhileItsEditorRuns) {
  TempFolder folder;
  TempFolder scratch;
  MakeFolderForEveryCommand(folder);
  // This text has to give way to Ann's page, which shows that the inner export really wrote.
  folder.Write("EXPORT.TXT", "an earlier page\r\n");
  // The editor leaves the page as it is and runs an export in the game folder meanwhile.
  WriteScript(scratch.PathOf("editor.sh"),
              "#!/bin/sh\n$KVMAINT_EMULATOR \"$KVMAINT\" export ann lee > \"" +
                  scratch.PathOf("export.out") + "\"\necho $? > \"" +
                  scratch.PathOf("export.status") + "\"\n");
  // The script leaves $KVMAINT_EMULATOR unquoted, so an empty value disappears from the command
  // and a longer one splits into words.
  const RunResult edit = RunBinary(folder.path(), {"edit", "champion"}, "",
                                   {{"VISUAL", scratch.PathOf("editor.sh")},
                                    {"TMPDIR", scratch.path()},
                                    {"KVMAINT", KVMAINT_BINARY},
                                    {"KVMAINT_EMULATOR", ToolEmulator()}});
  EXPECT_EQ(edit.status, 0) << edit.err;
  EXPECT_NE(edit.out.find("No Changes Made, Nothing Changed."), std::string::npos) << edit.out;
  // The script stores the inner export's exit status here; its output is shown if the check fails.
  EXPECT_EQ(scratch.Read("export.status"), "0\n") << scratch.Read("export.out");
  EXPECT_NE(folder.Read("EXPORT.TXT").find("ANN LEE"), std::string::npos);
}

}  // namespace
}  // namespace kvmaint
