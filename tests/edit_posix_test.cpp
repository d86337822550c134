// The operator's editor as the system runs it on POSIX systems: chosen by $VISUAL, $EDITOR or as
// vi, a value with shell words run by the shell, its status and its end by a signal, the keyboard
// signals left to it, a SIGTERM or SIGHUP passed on to it, and the terminal lent to it.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "edit_pages.h"
#include "support/run.h"
#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace kvmaint {
namespace {

using testing::GameFiles;
using testing::kNoChanges;
using testing::kUserWins;
using testing::RunBinary;
using testing::RunResult;
using testing::TempFolder;
using testing::WriteFiles;

// An editor for the tests, a shell script. Every argument but the last is the work of one call, in
// order, the last work again for any later call; the last argument is the page. A work is steps
// joined by ",", a step's parts joined by ":", and "_" in a text stands for a blank; besides
// "set" (see edit_pages.h), a step notes the terminal's modes (stty) or the signals ignored
// (sigs), signals the tool (int, end:<signal>), ends with a status (fail:<status>) or kills
// itself (kill). Each call leaves in the script's folder what it was given (args, path, mode,
// seen) and what it left (after).
constexpr char kEditorScript[] = R"sh(#!/bin/sh
here=$(dirname "$0")
calls=$(($(cat "$here/calls" 2>/dev/null || echo 0) + 1))
echo "$calls" > "$here/calls"
for page; do :; done
echo "$*" > "$here/args.$calls"
echo "$page" > "$here/path.$calls"
stat -c %a "$page" > "$here/mode.$calls"
cp "$page" "$here/seen.$calls"
work=keep
i=1
while [ $# -gt 1 ]; do
  work=$1
  [ "$i" -eq "$calls" ] && break
  shift
  i=$((i + 1))
done
text() { printf '%s' "$1" | tr _ ' '; }
IFS=,
for step in $work; do
  IFS=:
  set -- $step
  IFS=' '
  case $1 in
    keep) ;;
    set) awk -v l="$2" -v c="$3" -v t="$(text "$4")" \
           'NR == l { $0 = substr($0, 1, c - 1) t substr($0, c + length(t)) } { print }' \
           "$page" > "$here/new" && cat "$here/new" > "$page" ;;
    stty) stty -a > "$here/stty.$calls" ;;
    sigs) grep SigIgn "/proc/$$/status" > "$here/sigign.$calls" ;;
    int) kill -INT "$PPID"; kill -QUIT "$PPID" ;;
    fail) exit "$2" ;;
    kill) kill -KILL $$ ;;
    end) trap 'echo "$2" > "$here/signalled.$calls"; kill $!; exit 0' TERM HUP
         sleep 30 > /dev/null 2>&1 &
         kill -"$2" "$PPID"
         wait $! ;;
  esac
  IFS=,
done
cp "$page" "$here/after.$calls"
)sh";

// A game folder, an empty TMPDIR and the editor script, each in a folder of its own.
class EditBench {
 public:
  EditBench() {
    WriteFiles(game_, GameFiles());
    tools_.Write("editor.sh", kEditorScript);
    EXPECT_EQ(::chmod(Script().c_str(), 0755), 0) << std::strerror(errno);
  }

  std::string Script() const { return tools_.PathOf("editor.sh"); }
  std::string ToolPath(const std::string& name) const { return tools_.PathOf(name); }
  // One more script beside the editor script.
  void AddTool(const std::string& name, const std::string& text) const {
    tools_.Write(name, text);
    EXPECT_EQ(::chmod(ToolPath(name).c_str(), 0755), 0) << std::strerror(errno);
  }
  // The text with "{}" standing for the script's path.
  std::string WithScript(std::string text) const {
    size_t at = text.find("{}");
    return at == std::string::npos ? text : text.replace(at, 2, Script());
  }
  const TempFolder& game() const { return game_; }
  const TempFolder& tmp() const { return tmp_; }

  // The binary in the game folder with the editor a plain value (a script that runs the test
  // editor with the work), which the tool starts itself, with no shell in between: the test
  // editor then signals the tool as its parent.
  RunResult EditDirectly(const std::vector<std::string>& arguments, const std::string& work) const {
    AddTool("direct.sh", "#!/bin/sh\nexec \"" + Script() + "\" '" + work + "' \"$@\"\n");
    return Run(arguments, {}, {{"VISUAL", ""}, {"EDITOR", ToolPath("direct.sh")}});
  }

  RunResult Run(const std::vector<std::string>& arguments, const std::string& keys,
                std::map<std::string, std::string> environment) const {
    environment["TMPDIR"] = tmp_.path();
    return RunBinary(game_.path(), arguments, keys, environment);
  }

  // What the editor left in its folder at a call: "seen", "after", "path", "mode", ...
  std::string Log(const std::string& what, int call) const {
    return tools_.Read(what + "." + std::to_string(call));
  }
  std::string LogLine(const std::string& what, int call) const {
    std::string text = Log(what, call);
    return text.substr(0, text.find('\n'));
  }

 private:
  TempFolder game_;
  TempFolder tmp_;
  TempFolder tools_;
};

// 2. $VISUAL, else $EDITOR, else vi, the page as the last argument. A value with blanks, quotes
// or other shell characters is a shell command; a plain one names the program.
TEST(EditTest, RunsTheEditorNamedByVisualThenEditorThenVi) {
  struct Case {
    const char* what;
    std::string visual;  // "{}" stands for the script, "{blanks}" for a path to it with blanks
    std::string editor;
    std::string arguments;  // as the editor received them, before the page
  };
  const Case kCases[] = {
      {"EDITOR when VISUAL is empty", "", "{} keep from-editor", "keep from-editor"},
      {"VISUAL first, its words parted by the shell", "{}  keep\tfrom-visual ",
       "{} keep from-editor", "keep from-visual"},
      {"a quoted path with blanks", "\"{blanks}\" from-visual", "", "from-visual"},
      {"quoted arguments", "{} 'two  words' \"and three\"", "", "two  words and three"},
      {"a shell variable", "{} from-$PAGE_WORK", "", "from-visual"},
      {"a plain value", "{}", "{} from-editor", ""},
      {"VISUAL of blanks counts as unset", "   ", "{} from-editor", "from-editor"},
      {"vi when both are empty", "", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    const std::string folder = bench.Script().substr(0, bench.Script().rfind('/'));
    ASSERT_EQ(::symlink(bench.Script().c_str(), (folder + "/vi").c_str()), 0)
        << std::strerror(errno);
    ASSERT_EQ(::mkdir(bench.ToolPath("my editors").c_str(), 0755), 0) << std::strerror(errno);
    bench.AddTool("my editors/ed it.sh", "#!/bin/sh\nexec \"" + bench.Script() + "\" \"$@\"\n");
    std::string visual = bench.WithScript(c.visual);
    if (size_t at = visual.find("{blanks}"); at != std::string::npos) {
      visual.replace(at, 8, bench.ToolPath("my editors/ed it.sh"));
    }
    RunResult edit = bench.Run({"edit", "champion"}, {},
                               {{"VISUAL", visual},
                                {"EDITOR", bench.WithScript(c.editor)},
                                {"PAGE_WORK", "visual"},
                                {"PATH", folder + ":/usr/local/bin:/usr/bin:/bin"}});
    EXPECT_EQ(edit.status, 0) << edit.err;
    const std::string page = bench.LogLine("path", 1);
    EXPECT_EQ(bench.LogLine("args", 1), c.arguments.empty() ? page : c.arguments + " " + page);
    EXPECT_TRUE(bench.tmp().Snapshot().empty());
  }
}

// 2. Like a shell, the tool leaves SIGINT and SIGQUIT to the editor while it runs.
TEST(EditTest, LeavesTheKeyboardSignalsToTheEditor) {
  EditBench bench;
  RunResult edit = bench.EditDirectly({"edit", "top-ten"}, "sigs,int");

  EXPECT_EQ(edit.status, 0) << edit.err;
  EXPECT_TRUE(edit.out.ends_with(kNoChanges)) << edit.out;
  const std::string ignored = bench.LogLine("sigign", 1);  // "SigIgn:\t<hex mask>"
  const unsigned long mask = std::stoul(ignored.substr(ignored.find('\t') + 1), nullptr, 16);
  EXPECT_EQ(mask & (1ul << (SIGINT - 1)), 0u);
  EXPECT_EQ(mask & (1ul << (SIGQUIT - 1)), 0u);
  // Ignored by the tool while it writes, so that a closed pipe is a failed write: never for
  // the editor, which would inherit it.
  EXPECT_EQ(mask & (1ul << (SIGPIPE - 1)), 0u);
  EXPECT_TRUE(bench.tmp().Snapshot().empty());
}

// 7. An editor that cannot start or does not end well: one line naming it, nothing written.
TEST(EditTest, FailsWhenTheEditorFails) {
  struct Case {
    const char* what;
    std::string editor;         // "{}" stands for the script, "{killer}" for one that kills itself
    std::string error;          // the last line on standard error
    bool shell_speaks = false;  // the shell's own line comes before it
  };
  const Case kCases[] = {
      {"cannot start", "/nonexistent/editor",
       "kvmaint: cannot start the editor /nonexistent/editor: No such file or directory\n"},
      // The shell tells first that it found no such command, then ends with status 127.
      {"a shell command that cannot start", "/nonexistent/editor -w",
       "kvmaint: the editor /nonexistent/editor -w ended with status 127\n", true},
      {"status 1 after an edit", "{} " + std::string(kUserWins) + ",fail:1",
       "kvmaint: the editor {} " + std::string(kUserWins) + ",fail:1 ended with status 1\n"},
      {"killed", "{killer}", "kvmaint: the editor {killer} was ended by signal 9 (Killed)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    // A plain value, run directly, so that its own end by a signal reaches the tool.
    const std::string killer = bench.ToolPath("killer.sh");
    const auto with_killer = [&](std::string text) {
      size_t at = text.find("{killer}");
      return at == std::string::npos ? text : text.replace(at, 8, killer);
    };
    bench.AddTool("killer.sh", "#!/bin/sh\nexec \"$(dirname \"$0\")/editor.sh\" kill \"$@\"\n");
    RunResult edit =
        bench.Run({"edit", "john", "smith"}, "",
                  {{"VISUAL", with_killer(bench.WithScript(c.editor))}, {"EDITOR", "vi"}});
    EXPECT_EQ(edit.status, 1);
    const std::string error = with_killer(bench.WithScript(c.error));
    if (c.shell_speaks) {
      EXPECT_TRUE(edit.err.ends_with(error)) << edit.err;
    } else {
      EXPECT_EQ(edit.err, error);
    }
    EXPECT_TRUE(edit.out.ends_with("\r\nSearching For: JOHN SMITH\r\n")) << edit.out;
    EXPECT_EQ(bench.game().Snapshot(), GameFiles());
    EXPECT_TRUE(bench.tmp().Snapshot().empty());
  }
}

// 8. SIGTERM or SIGHUP while the editor runs reaches the editor; once it has ended, the tool
// ends by the same signal, and the private file goes.
TEST(EditTest, RemovesThePrivateFileWhenEndedBySignal) {
  for (const char* signal_name : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal_name);
    EditBench bench;
    RunResult edit = bench.EditDirectly({"edit", "john", "smith"},
                                        std::string(kUserWins) + ",end:" + signal_name);
    EXPECT_EQ(edit.status, 128 + (std::string(signal_name) == "TERM" ? SIGTERM : SIGHUP));
    EXPECT_EQ(bench.LogLine("signalled", 1), signal_name);
    EXPECT_EQ(bench.game().Snapshot(), GameFiles());
    EXPECT_TRUE(bench.tmp().Snapshot().empty());
  }
}

// 2. The editor gets the terminal in its ordinary mode; the tool takes it back for the question
// and gives it back as it was at the end, also when Ctrl-C answers the question.
TEST(EditTest, LendsTheTerminalToTheEditorInItsOrdinaryMode) {
  struct Case {
    const char* what;
    std::string key;
    int end_signal;  // 0: exit status 0
  };
  const Case kCases[] = {
      {"N at the question", "n", 0},
      {"Ctrl-C at the question", "\x03", SIGINT},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    const termios before = testing::FreshTerminalSettings();
    testing::TerminalRun::Options options;
    options.environment = {{"VISUAL", ""},
                           {"EDITOR", bench.Script() + " stty," + kUserWins},
                           {"TMPDIR", bench.tmp().path()}};
    testing::TerminalRun session(bench.game().path(), {"edit", "john", "smith"}, before, options);
    ASSERT_TRUE(session.WaitFor("Update Record With EXPORT File [Y]es / [N]o")) << session.shown();
    ASSERT_TRUE(session.WaitForKeyMode());
    session.Type(c.key);
    const int status = session.End();
    if (c.end_signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << session.shown();
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.end_signal) << session.shown();
    }
    std::string modes = " " + bench.Log("stty", 1) + " ";
    std::replace(modes.begin(), modes.end(), '\n', ' ');
    for (const char* mode : {" icanon ", " echo ", " isig ", " icrnl "}) {
      EXPECT_NE(modes.find(mode), std::string::npos) << mode << " in " << modes;
    }
    EXPECT_TRUE(testing::SameSettings(session.Settings(), before));
    EXPECT_EQ(bench.game().Snapshot(), GameFiles());
    EXPECT_TRUE(bench.tmp().Snapshot().empty());
  }
}

}  // namespace
}  // namespace kvmaint
