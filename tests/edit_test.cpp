#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "data/data_file_state.h"
#include "data/records.h"
#include "support/run.h"
#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace kvmaint {
namespace {

using testing::Bytes;
using testing::MakeUser;
using testing::RunBinary;
using testing::RunResult;
using testing::TempFolder;

// An editor for the tests. Every argument but the last is the work of one call, in order, the
// last work again for any later call; the last argument is the page. A work is steps joined by
// ",", a step's parts joined by ":", and "_" in a text stands for a blank. Each call leaves in
// the script's folder what it was given (args, path, mode, seen) and what it left (after).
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
    cut) head -n "$2" "$page" > "$here/new" && cat "$here/new" > "$page" ;;
    lf) tr -d '\r' < "$page" > "$here/new" && cat "$here/new" > "$page" ;;
    strip) sed 's/ *\r*$//' "$page" > "$here/new" && cat "$here/new" > "$page" ;;
    orig) cat "$here/seen.1" > "$page" ;;
    from) cat "$2" > "$page" ;;
    rewrite) cp "$page" "$here/new" && mv "$here/new" "$page" ;;
    poke) text "$4" | dd of="$2" bs=1 seek="$3" conv=notrunc 2>/dev/null ;;
    replace) cp "$2" "$2.new" && mv "$2.new" "$2" ;;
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

constexpr char kNoChanges[] = "\r\nNo Changes Made, Nothing Changed.\r\n";
constexpr char kEditAgain[] = "\r\n\r\nEdit Again [Y]es / [N]o\r\n";
constexpr char kEditAborted[] = "\r\nEdit Aborted, Nothing Changed.\r\n";
constexpr char kUpdated[] = "Record Has Been Updated.";

// Page fields the tests edit: line, column and a value that fits.
constexpr char kUserWins[] = "set:12:33:42_____";
constexpr char kChampionScore[] = "set:11:31:777_______";
constexpr char kTopTenScore[] = "set:15:55:12.5______";

ChampionRecord MakeChampions() {
  ChampionRecord record;
  record.SetAllTimeChampionName("ANNA BROWN");
  record.SetAllTimeChampionScore(912);
  record.SetLastMonthChampionName("JOHN SMITH");
  record.SetLastMonthChampionScore(640);
  for (int day = 1; day <= kDays; ++day) {
    record.SetDailyChampionRecordNumber(day, static_cast<int16_t>(day % 3 + 1));
    record.SetDailyChampionName(day, day % 2 == 0 ? "JOHN SMITH" : "MARY JONES");
    record.SetDailyChampionScore(day, static_cast<int16_t>(100 + day));
  }
  record.bytes()[0] = 0x5A;  // ReservedHead, which no page shows
  record.bytes()[1160] = 0xA5;
  return record;
}

std::vector<TopTenEntry> MakeTopTen() {
  std::vector<TopTenEntry> entries(kTopTenRanks);
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    TopTenEntry& entry = entries[static_cast<size_t>(rank - 1)];
    entry.SetFullName("PLAYER " + std::to_string(rank));
    entry.SetScore(int64_t{10000} * (1000 - 50 * rank) + 2500);
  }
  return entries;
}

// A player whose record also holds bytes that no page shows (ReservedWord, the day-0 score),
// which an import of the same player keeps.
UserRecord MakePlayer(const std::string& name, int seed) {
  UserRecord user = MakeUser(name, seed);
  user.bytes()[102] = 0x77;
  user.SetDailyScore(0, 1234);
  return user;
}

// The game folder the tests start from.
std::map<std::string, std::string> GameFiles() {
  return {
      {"KARVELON.DAT",
       Bytes(std::vector<UserRecord>{MakePlayer("MARY JONES", 1), MakePlayer("JOHN SMITH", 2),
                                     MakePlayer("ANNA BROWN", 3)})},
      {"KARVELON.CHP", Bytes(std::vector<ChampionRecord>{MakeChampions()})},
      {"KARVELON.TTC", Bytes(MakeTopTen())},
      // An edited page of an earlier export, not imported yet, which EDIT must leave alone.
      {"EXPORT.TXT", "an earlier page\r\n"},
  };
}

void WriteFiles(const TempFolder& folder, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) {
    folder.Write(name, bytes);
  }
}

// The lines of EXPORT and IMPORT that say EXPORT.TXT is being written or read.
constexpr std::string_view kExchangeFileLines[] = {
    "Writing EXPORT.TXT File With ",
    "Writing Monthly Champion Information To EXPORT.TXT File.",
    "Reading Top-Ten Champion's Data And Exporting To EXPORT.TXT File.",
    "Record Written, Now Use Your ASCII Editor",
    "Record's Written, Now Use Your ASCII Editor",
    "Reading In EXPORT.TXT File.",
    "EXPORT.TXT File Contains ",
};

bool NamesExchangeFile(std::string_view line) {
  for (std::string_view start : kExchangeFileLines) {
    if (line.starts_with(start)) {
      return true;
    }
  }
  return false;
}

// The output that EDIT shares with a run of EXPORT or IMPORT: all but the lines that say
// EXPORT.TXT is being written or read, each with the empty line before it.
std::string WithoutExchangeFileLines(const std::string& out) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < out.size();) {
    size_t end = out.find("\r\n", start);
    end = end == std::string::npos ? out.size() : end + 2;
    lines.push_back(out.substr(start, end - start));
    start = end;
  }
  std::string kept;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool before_dropped =
        lines[i] == "\r\n" && i + 1 < lines.size() && NamesExchangeFile(lines[i + 1]);
    if (!before_dropped && !NamesExchangeFile(lines[i])) {
      kept += lines[i];
    }
  }
  return kept;
}

std::string WithoutBanner(const std::string& out) {
  size_t second_line_end = out.find("\r\n", out.find("\r\n") + 2);
  return out.substr(second_line_end + 2);
}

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

  // The binary in the game folder with the test editor doing `works`, one per call.
  RunResult Edit(const std::vector<std::string>& arguments, const std::vector<std::string>& works,
                 const std::string& keys = {},
                 std::map<std::string, std::string> environment = {}) const {
    std::string editor = Script();
    for (const std::string& work : works) {
      editor += " " + work;
    }
    environment["VISUAL"] = "";
    environment["EDITOR"] = editor;
    return Run(arguments, keys, std::move(environment));
  }

  // As Edit, one work, but with the editor a plain value (a script that runs the test editor
  // with the work), which the tool starts itself, with no shell in between: the test editor then
  // signals the tool as its parent.
  RunResult EditDirectly(const std::vector<std::string>& arguments, const std::string& work) const {
    AddTool("direct.sh", "#!/bin/sh\nexec \"" + Script() + "\" '" + work + "' \"$@\"\n");
    return Run(arguments, {}, {{"VISUAL", ""}, {"EDITOR", ToolPath("direct.sh")}});
  }

  RunResult Run(const std::vector<std::string>& arguments, const std::string& keys,
                std::map<std::string, std::string> environment) const {
    environment["TMPDIR"] = tmp_.path();
    return RunBinary(game_.path(), arguments, keys, environment);
  }

  bool Called(int call) const { return tools_.Has("seen." + std::to_string(call)); }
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

// The reference: the same command of EXPORT or IMPORT run on a copy of the starting folder.
struct Reference {
  RunResult result;
  std::map<std::string, std::string> files;
};

Reference RunOnCopy(const std::vector<std::string>& arguments, const std::string& keys = {},
                    const std::map<std::string, std::string>& extra_files = {}) {
  TempFolder twin;
  WriteFiles(twin, GameFiles());
  WriteFiles(twin, extra_files);
  Reference reference;
  reference.result = RunBinary(twin.path(), arguments, keys);
  reference.files = twin.Snapshot();
  return reference;
}

std::vector<std::string> EditArguments(const std::vector<std::string>& what) {
  std::vector<std::string> arguments = {"edit"};
  arguments.insert(arguments.end(), what.begin(), what.end());
  return arguments;
}

std::vector<std::string> ExportArguments(const std::vector<std::string>& what) {
  std::vector<std::string> arguments = {"export"};
  arguments.insert(arguments.end(), what.begin(), what.end());
  return arguments;
}

// 1. The page is EXPORT's, byte for byte, in a private file outside the game folder; EXPORT's
// refusals stop EDIT before any editor runs.
TEST(EditTest, MakesExactlyThePageExportWouldInAPrivateFile) {
  struct Case {
    std::vector<std::string> what;
    bool page_made;
  };
  const Case kCases[] = {
      {{"john", "smith"}, true}, {{"champion"}, true},        {{"champ"}, true},
      {{"top-ten"}, true},       {{"nobody", "here"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what.front());
    EditBench bench;
    RunResult edit = bench.Edit(EditArguments(c.what), {"keep"});
    Reference exported = RunOnCopy(ExportArguments(c.what));

    EXPECT_EQ(edit.status, 0) << edit.err;
    EXPECT_EQ(bench.Called(1), c.page_made);
    std::string expected_out = WithoutExchangeFileLines(exported.result.out);
    if (const size_t at = expected_out.find("Aborting Export."); at != std::string::npos) {
      expected_out.replace(at, 16, "Aborting Edit.");  // the not-found line names the command
    }
    if (c.page_made) {
      EXPECT_EQ(bench.Log("seen", 1), exported.files.at("EXPORT.TXT"));
      EXPECT_EQ(bench.LogLine("mode", 1), "600");
      EXPECT_TRUE(bench.LogLine("path", 1).starts_with(bench.tmp().path() + "/"));
      expected_out += kNoChanges;
    }
    EXPECT_EQ(edit.out, expected_out);
    EXPECT_EQ(bench.game().Snapshot(), GameFiles());
    EXPECT_TRUE(bench.tmp().Snapshot().empty());
  }
}

TEST(EditTest, EditsAPlayerBeyondRecord9999) {
  EditBench bench;
  std::vector<UserRecord> users(10000);
  users.back() = MakePlayer("FAR AWAY", 4);
  users.back().SetHandsAllowed(1, 120);  // wider than its field: told before the editor runs
  bench.game().Write("KARVELON.DAT", Bytes(users));

  RunResult edit = bench.Edit({"edit", "far", "away"}, {kUserWins}, "Y");

  EXPECT_EQ(edit.status, 0) << edit.err;
  EXPECT_EQ(bench.Log("seen", 1).substr(9 * 80, 80),
            "RECORD NUMBER              |---[10000----------------------------------------|\r\n");
  EXPECT_NE(edit.out.find("\r\nSearching For: FAR AWAY\r\n\r\nDAY 01 HANDS ALLOWED Of Record "
                          "#10000 Holds 120, Shown Cut As 12; Kept Unless Changed.\r\n\r\nFound "
                          "Record #10000 Belonging To FAR AWAY"),
            std::string::npos)
      << edit.out;
  EXPECT_NE(edit.out.find("\r\nMONTHLY WINS Changes From 4 To 42.\r\n"), std::string::npos)
      << edit.out;
  users.back().SetMonthlyWins(42);
  EXPECT_TRUE(bench.game().Read("KARVELON.DAT") == Bytes(users));
  EXPECT_TRUE(bench.tmp().Snapshot().empty());
}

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

// 3. The edited page goes through IMPORT's reader and routine: the same texts (less those that
// name EXPORT.TXT) and, on Y, the same bytes written as IMPORT of that page.
TEST(EditTest, AppliesTheEditedPageAsImportWould) {
  struct Case {
    const char* what;
    std::vector<std::string> page;
    std::string work;
    std::string keys;
  };
  const Case kCases[] = {
      {"a user field", {"john", "smith"}, kUserWins, "Y"},
      {"a lower-case name, saved with LF", {"john", "smith"}, "set:11:33:john_smyth,lf", "y"},
      {"the player moved to another record", {"john", "smith"}, "set:10:33:7__", "Y"},
      {"a champion score", {"champion"}, kChampionScore, "Y"},
      {"a top-ten score", {"topten"}, kTopTenScore, "Y"},
      {"answered N", {"john", "smith"}, kUserWins, "xN"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    RunResult edit = bench.Edit(EditArguments(c.page), {c.work}, c.keys);

    Reference exported = RunOnCopy(ExportArguments(c.page));
    Reference imported = RunOnCopy({"import"}, c.keys, {{"EXPORT.TXT", bench.Log("after", 1)}});
    EXPECT_EQ(edit.status, 0) << edit.err;
    EXPECT_EQ(edit.out, WithoutExchangeFileLines(exported.result.out) +
                            WithoutExchangeFileLines(WithoutBanner(imported.result.out)));
    std::map<std::string, std::string> files = bench.game().Snapshot();
    EXPECT_EQ(files.at("EXPORT.TXT"), GameFiles().at("EXPORT.TXT"));
    files.erase("EXPORT.TXT");
    imported.files.erase("EXPORT.TXT");
    EXPECT_EQ(files, imported.files);
    EXPECT_TRUE(bench.tmp().Snapshot().empty());
  }
}

// 3a. A page that changes only the name renames the player: the bytes the page does not show
// and the values it shows cut stay. A page that changes more, or another player's page, is
// another player, built from the page alone, and the line before the question says so.
TEST(EditTest, RenamesAPlayerWhenOnlyTheNameChangesOnThePageAsImportDoes) {
  UserRecord john = MakePlayer("JOHN SMITH", 2);  // ReservedWord and the day-0 score set
  john.SetHandsPlayed(1, 100);                    // shown cut, as 10
  john.SetHandsAllowed(0, 9);
  std::map<std::string, std::string> files = GameFiles();
  files["KARVELON.DAT"] = Bytes(
      std::vector<UserRecord>{MakePlayer("MARY JONES", 1), john, MakePlayer("ANNA BROWN", 3)});
  // ANNA BROWN's page, put at JOHN SMITH's record.
  Reference anna = RunOnCopy({"export", "anna", "brown"}, {}, files);
  std::string anna_page = anna.files.at("EXPORT.TXT");
  anna_page.replace(9 * 80 + 32, 1, "2");

  // Built from the page alone: the unseen bytes zero.
  auto from_page = [](UserRecord record) {
    record.bytes()[UserRecord::kReservedWord] = 0;
    record.bytes()[UserRecord::kReservedWord + 1] = 0;
    record.SetDailyScore(0, 0);
    record.SetHandsAllowed(0, 0);
    record.SetHandsPlayed(0, 0);
    record.SetPlayedToday(0, 0);
    return record;
  };
  UserRecord renamed = john;
  renamed.SetFullName("JOHN SMYTH");
  UserRecord renamed_and_changed = from_page(renamed);
  renamed_and_changed.SetMonthlyWins(42);
  renamed_and_changed.SetHandsPlayed(1, 10);  // as the page shows it

  constexpr char kCleared[] = "\r\nFields The Page Does Not Show Are Cleared.\r\n";
  struct Case {
    const char* what;
    std::string work;
    std::string told;
    bool cleared;
    UserRecord written;
  };
  const Case kCases[] = {
      {"the name alone", "set:11:33:JOHN_SMYTH",
       "\r\nFULL NAME Changes From \"JOHN SMITH\" To \"JOHN SMYTH\".\r\n", false, renamed},
      {"the name and the monthly wins", "set:11:33:JOHN_SMYTH,set:12:33:42_____",
       "\r\nRecord #2 Of KARVELON.DAT Now Belongs To JOHN SMITH: Y Replaces That Player, 3 Fields "
       "Differ.\r\n",
       true, renamed_and_changed},
      {"another player's page", "from:" + std::string("{anna}"),
       "\r\nRecord #2 Of KARVELON.DAT Now Belongs To JOHN SMITH: Y Replaces That Player, ", true,
       from_page(MakePlayer("ANNA BROWN", 3))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    WriteFiles(bench.game(), files);
    std::string work = c.work;
    if (work == "from:{anna}") {
      bench.AddTool("anna.txt", anna_page);
      work = "from:" + bench.ToolPath("anna.txt");
    }
    RunResult edit = bench.Edit({"edit", "john", "smith"}, {work}, "y");
    Reference imported = RunOnCopy({"import"}, "y", [&] {
      auto with_page = files;
      with_page["EXPORT.TXT"] = bench.Log("after", 1);
      return with_page;
    }());
    for (const auto& [command, run, after] :
         {std::tuple{"EDIT", edit, bench.game().Snapshot()},
          std::tuple{"IMPORT", imported.result, imported.files}}) {
      SCOPED_TRACE(command);
      EXPECT_EQ(run.status, 0) << run.err;
      const size_t told = run.out.find(c.told);
      EXPECT_NE(told, std::string::npos) << run.out;
      EXPECT_EQ(run.out.find(kCleared) != std::string::npos, c.cleared) << run.out;
      EXPECT_NE(run.out.find(kUpdated), std::string::npos) << run.out;
      EXPECT_EQ(after.at("KARVELON.DAT").substr(308, 308), Bytes(std::vector{c.written}));
    }
  }
}

// 4. A page saved as it was made changes nothing and asks nothing.
TEST(EditTest, TellsAPageLeftAsItWas) {
  struct Case {
    const char* what;
    std::string work;
  };
  const Case kCases[] = {
      {"not touched", "keep"},
      {"saved as a new file of the same bytes", "rewrite"},
      {"changed and changed back", std::string(kUserWins) + ",orig"},
      {"saved with LF line ends", "lf"},
      {"trailing blanks stripped, LF line ends", "strip"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    RunResult edit = bench.Edit({"edit", "john", "smith"}, {c.work});
    EXPECT_EQ(edit.status, 0) << edit.err;
    EXPECT_TRUE(edit.out.ends_with(std::string("\r\nSearching For: JOHN SMITH\r\n") + kNoChanges))
        << edit.out;
    EXPECT_EQ(bench.game().Snapshot(), GameFiles());
    EXPECT_TRUE(bench.tmp().Snapshot().empty());
  }
}

// 5. A page that a check refuses: the check's own text, then the offer to edit again.
TEST(EditTest, OffersToEditAgainWhenACheckRefusesThePage) {
  struct Case {
    const char* what;
    std::vector<std::string> page;
    std::string work;
    std::string refusal;  // the last line of the check's text
  };
  const Case kCases[] = {
      {"incomplete",
       {"john", "smith"},
       "cut:40",
       "The Edited Page File Is Incomplete: 40 Of The 53 Lines Of A User Page Found, Aborting."},
      {"out of range", {"champion"}, "set:11:31:99999_____", "Update Aborted, Nothing Changed."},
      {"record number below 1",
       {"john", "smith"},
       "set:10:33:0__",
       "Update Aborted, Nothing Changed."},
      {"not a page any more",
       {"top-ten"},
       "set:1:1:" + std::string(78, '_'),
       "Invalid Import File, Aborting."},
      {"a bracket moved",
       {"john", "smith"},
       "set:12:40:_",
       "Line 12, Column 40 Of The Edited Page Does Not Match The Page Layout, Nothing Changed."},
      {"a page of another kind",
       {"john", "smith"},
       "set:1:1:KARVELLON_CHAMPION_PAGE" + std::string(54, '_'),
       "The Edited Page Is No Longer A User Page, Aborting."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    RunResult edit = bench.Edit(EditArguments(c.page), {c.work}, "N");
    EXPECT_EQ(edit.status, 0) << edit.err;
    EXPECT_TRUE(edit.out.ends_with(c.refusal + kEditAgain + kEditAborted)) << edit.out;
    EXPECT_FALSE(bench.Called(2));
    EXPECT_EQ(bench.game().Snapshot(), GameFiles());
    EXPECT_TRUE(bench.tmp().Snapshot().empty());
  }
}

// 5. Y reopens the editor on the text as the operator left it, and the mended page applies.
TEST(EditTest, EditsAgainOnTheTextAsLeft) {
  EditBench bench;
  RunResult edit =
      bench.Edit({"edit", "john", "smith"},
                 {std::string(kUserWins) + ",cut:40", std::string("orig,") + kUserWins}, "YY");
  EXPECT_EQ(edit.status, 0) << edit.err;
  EXPECT_EQ(bench.Log("seen", 2), bench.Log("after", 1));
  Reference imported = RunOnCopy({"import"}, "Y", {{"EXPORT.TXT", bench.Log("after", 2)}});
  EXPECT_NE(edit.out.find(kEditAgain), std::string::npos) << edit.out;
  EXPECT_TRUE(edit.out.ends_with(kUpdated + std::string("\r\n"))) << edit.out;
  EXPECT_EQ(bench.game().Read("KARVELON.DAT"), imported.files.at("KARVELON.DAT"));
  EXPECT_TRUE(bench.tmp().Snapshot().empty());
}

// 6. A data file changed while the page was edited is not written; the page is kept for IMPORT.
TEST(EditTest, KeepsThePageWhenTheDataFileChangedMeanwhile) {
  struct Case {
    const char* what;
    std::vector<std::string> page;
    std::string work;
    std::string file;
    size_t offset;  // where the game wrote the same number of bytes in place
    std::string bytes;
  };
  const Case kCases[] = {
      {"a same-size write in place to the player's own record",
       {"john", "smith"},
       std::string(kUserWins) + ",poke:KARVELON.DAT:420:X",
       "KARVELON.DAT",
       420,
       "X"},
      {"a write to the last byte of the player's record",
       {"john", "smith"},
       std::string(kUserWins) + ",poke:KARVELON.DAT:615:X",
       "KARVELON.DAT",
       615,
       "X"},
      {"the champion file",
       {"champion"},
       std::string(kChampionScore) + ",poke:KARVELON.CHP:1100:Q",
       "KARVELON.CHP",
       1100,
       "Q"},
      {"the top-ten file",
       {"top-ten"},
       std::string(kTopTenScore) + ",poke:KARVELON.TTC:3:Z",
       "KARVELON.TTC",
       3,
       "Z"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    RunResult edit = bench.Edit(EditArguments(c.page), {c.work}, "Y");

    const std::string kept = bench.LogLine("path", 1);
    EXPECT_EQ(edit.status, 1);
    EXPECT_TRUE(edit.out.ends_with("\r\n" + c.file +
                                   " Was Changed While The Page Was Being Edited.\r\n"
                                   "\r\nUpdate Aborted, Nothing Changed.\r\n"))
        << edit.out;
    EXPECT_EQ(edit.err, "kvmaint: " + c.file +
                            " changed during the edit; the edited page is kept in " + kept + "\n");
    std::map<std::string, std::string> expected = GameFiles();
    expected[c.file].replace(c.offset, c.bytes.size(), c.bytes);
    EXPECT_EQ(bench.game().Snapshot(), expected);
    ASSERT_EQ(bench.tmp().Snapshot().size(), 1u);
    EXPECT_EQ(bench.tmp().Read(kept.substr(kept.rfind('/') + 1)), bench.Log("after", 1));

    // The kept page, copied to EXPORT.TXT, is what IMPORT applies.
    bench.game().Write("EXPORT.TXT", bench.tmp().Read(kept.substr(kept.rfind('/') + 1)));
    RunResult imported = bench.Run({"import"}, "Y", {});
    EXPECT_EQ(imported.status, 0);
    EXPECT_NE(imported.out.find(kUpdated), std::string::npos) << imported.out;
  }
}

// The game writes to other players while the page is edited: only the page's own record is a
// conflict, as for IMPORT, and both writes stand.
TEST(EditTest, AppliesThePageBesideTheGamesWritesToOtherRecords) {
  struct Case {
    const char* what;
    std::string work;
    size_t offset;  // where the game wrote
    std::string bytes;
  };
  const Case kCases[] = {
      {"a same-size write in place to the player before", ",poke:KARVELON.DAT:307:X", 307, "X"},
      {"a same-size write in place to the player after", ",poke:KARVELON.DAT:616:X", 616, "X"},
      {"a player added at the end", ",poke:KARVELON.DAT:924:NEW_PLAYER", 924, "NEW PLAYER"},
      {"the user file replaced by a copy of itself", ",replace:KARVELON.DAT", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    RunResult edit = bench.Edit({"edit", "john", "smith"}, {std::string(kUserWins) + c.work}, "Y");
    EXPECT_EQ(edit.status, 0) << edit.err;
    EXPECT_NE(edit.out.find(kUpdated), std::string::npos) << edit.out;
    // The page's record as IMPORT of the same page writes it, the game's write beside it.
    TempFolder twin;
    WriteFiles(twin, GameFiles());
    twin.Write("EXPORT.TXT", bench.Log("after", 1));
    ASSERT_EQ(RunBinary(twin.path(), {"import"}, "Y").status, 0);
    std::string expected = twin.Read("KARVELON.DAT");
    if (c.offset + c.bytes.size() > expected.size()) {
      expected.resize(c.offset + c.bytes.size());
    }
    expected.replace(c.offset, c.bytes.size(), c.bytes);
    EXPECT_EQ(bench.game().Read("KARVELON.DAT"), expected);
  }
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

// 9. EDIT is found after the five other keywords, its argument formed as EXPORT's.
TEST(EditTest, IsDispatchedWhereNoOtherKeywordIs) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> same_as;  // the command whose output EDIT's begins with
    bool editor_runs;
  };
  const Case kCases[] = {
      {{"credits"}, {"export", "s"}, false},  // the name S
      {{"edit"}, {}, false},                  // the usage screen
      {{"Edit", "Champ"}, {"export", "champ"}, true},
      {{"edit", "list"}, {"list"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments.back());
    EditBench bench;
    RunResult edit = bench.Edit(c.arguments, {"keep"});
    Reference reference = RunOnCopy(c.same_as);
    EXPECT_EQ(edit.status, 0);
    std::string expected = WithoutExchangeFileLines(reference.result.out);
    if (const size_t at = expected.find("Aborting Export."); at != std::string::npos) {
      expected.replace(at, 16, "Aborting Edit.");  // the not-found line names the command
    }
    EXPECT_TRUE(edit.out.starts_with(expected)) << edit.out;
    EXPECT_EQ(bench.Called(1), c.editor_runs);
    EXPECT_TRUE(bench.tmp().Snapshot().empty());
  }
}

uint64_t DigestOf(std::string_view bytes, size_t piece) {
  ContentDigest digest;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    std::string_view part = bytes.substr(at, piece);
    digest.Add({reinterpret_cast<const uint8_t*>(part.data()), part.size()});
  }
  return digest.Value();
}

// 10. In a UTF-8 locale the editor gets the page in UTF-8, each code page byte as its glyph
// (NUL stays NUL), and what it leaves goes back into the code page: the data file gets what IMPORT
// of that page in the code page writes. EXPORT.TXT is never touched.

constexpr char kUtf8Locale[] = "C.UTF-8";
// A code page letter (0x90, É) and control bytes (ESC, 0x01, 0x7F) in the name, 0x15 and a NUL
// in the date.
const std::string kCodePageName = "JOS\x90 \x1b\x01\x7f";
const std::string kUtf8Name = "JOSÉ ←☺⌂";  // columns 33 to 40 of line 11
const std::string kCodePageDate(
    "12\x15"
    "21\0"
    "2026",
    10);
const std::string kUtf8Date = std::string("12§21") + std::string(1, '\0') + "2026";

std::string CodePagePlayers() {
  UserRecord player = MakePlayer("", 2);
  player.SetFullName(kCodePageName);
  player.SetLastPlayDate(kCodePageDate);
  return Bytes(std::vector<UserRecord>{MakePlayer("MARY JONES", 1), player});
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The code page page EXPORT writes, in UTF-8 as the test spells its characters.
std::string InUtf8(const std::string& page) {
  return Replaced(Replaced(page, kCodePageName, kUtf8Name), kCodePageDate, kUtf8Date);
}

// Line 12 holds the monthly wins in columns 33 to 39, in plain ASCII in either form.
std::string WithWins42(const std::string& page) {
  std::string changed = page;
  size_t line_12 = 0;
  for (int line = 1; line < 12; ++line) {
    line_12 = changed.find("\r\n", line_12) + 2;
  }
  return changed.replace(line_12 + 32, 7, "42     ");
}

TEST(EditTest, GivesAUtf8EditorThePageInUtf8AndTakesItBackIntoTheCodePage) {
  if (!testing::LocaleInstalled(kUtf8Locale)) {
    GTEST_SKIP() << "the locale " << kUtf8Locale << " is not installed";
  }
  const std::map<std::string, std::string> players = {{"KARVELON.DAT", CodePagePlayers()}};
  const Reference exported = RunOnCopy({"export", kCodePageName}, {}, players);
  const std::string page = exported.files.at("EXPORT.TXT");
  ASSERT_NE(page.find("[" + kCodePageName), std::string::npos);  // EXPORT's own code page bytes
  struct Case {
    const char* what;
    const char* locale;
    std::string edited;  // in the locale's form; empty: left as it was, so nothing is asked
    std::string seen;    // what the editor is given
  };
  const Case kCases[] = {
      {"UTF-8, left as it was", kUtf8Locale, "", InUtf8(page)},
      {"UTF-8, a field changed", kUtf8Locale, WithWins42(InUtf8(page)), InUtf8(page)},
      {"UTF-8 marked by the editor", kUtf8Locale, "\xEF\xBB\xBF" + WithWins42(InUtf8(page)),
       InUtf8(page)},
      {"the C locale: the code page", "C", "", page},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    WriteFiles(bench.game(), players);
    TempFolder edits;
    edits.Write("page", c.edited);
    const std::string work = c.edited.empty() ? "keep" : "from:" + edits.PathOf("page");
    RunResult edit = bench.Edit({"edit", kCodePageName}, {work}, c.edited.empty() ? "" : "Y",
                                {{"LC_ALL", c.locale}});

    EXPECT_EQ(edit.status, 0) << edit.err;
    EXPECT_EQ(bench.Log("seen", 1), c.seen);
    std::map<std::string, std::string> files = bench.game().Snapshot();
    EXPECT_EQ(files.at("EXPORT.TXT"), GameFiles().at("EXPORT.TXT"));
    if (c.edited.empty()) {
      EXPECT_TRUE(edit.out.ends_with(kNoChanges)) << edit.out;
      EXPECT_EQ(files.at("KARVELON.DAT"), players.at("KARVELON.DAT"));
    } else {
      Reference imported =
          RunOnCopy({"import"}, "Y", {{"EXPORT.TXT", WithWins42(page)}, *players.begin()});
      EXPECT_TRUE(edit.out.ends_with(kUpdated + std::string("\r\n"))) << edit.out;
      EXPECT_EQ(files.at("KARVELON.DAT"), imported.files.at("KARVELON.DAT"));
      EXPECT_NE(files.at("KARVELON.DAT").find(kCodePageName), std::string::npos);
    }
    EXPECT_TRUE(bench.tmp().Snapshot().empty());
  }
}

// The page kept when the data file changed meanwhile is for IMPORT, so it is in the code page.
TEST(EditTest, KeepsAUtf8EditorsPageInTheCodePage) {
  if (!testing::LocaleInstalled(kUtf8Locale)) {
    GTEST_SKIP() << "the locale " << kUtf8Locale << " is not installed";
  }
  const std::map<std::string, std::string> players = {{"KARVELON.DAT", CodePagePlayers()}};
  const std::string page = RunOnCopy({"export", kCodePageName}, {}, players).files.at("EXPORT.TXT");
  EditBench bench;
  WriteFiles(bench.game(), players);
  TempFolder edits;
  edits.Write("page", WithWins42(InUtf8(page)));
  RunResult edit = bench.Edit({"edit", kCodePageName},
                              {"from:" + edits.PathOf("page") + ",poke:KARVELON.DAT:410:X"}, "Y",
                              {{"LC_ALL", kUtf8Locale}});

  EXPECT_EQ(edit.status, 1);
  const std::string kept = bench.LogLine("path", 1);
  EXPECT_EQ(edit.err, "kvmaint: KARVELON.DAT changed during the edit; the edited page is kept in " +
                          kept + "\n");
  EXPECT_EQ(bench.tmp().Read(kept.substr(kept.rfind('/') + 1)), WithWins42(page));
}

TEST(EditTest, RefusesACharacterTheCodePageCannotStoreAndOffersToEditAgain) {
  if (!testing::LocaleInstalled(kUtf8Locale)) {
    GTEST_SKIP() << "the locale " << kUtf8Locale << " is not installed";
  }
  const std::map<std::string, std::string> players = {{"KARVELON.DAT", CodePagePlayers()}};
  const std::string page =
      InUtf8(RunOnCopy({"export", kCodePageName}, {}, players).files.at("EXPORT.TXT"));
  struct Case {
    const char* what;
    std::string character;  // in place of the name's ⌂, column 40 of line 11
    std::string refusal;
    std::string mark = {};  // a byte-order mark the editor put first, which counts for no column
  };
  const std::string kNoByte =
      "Line 11, Column 40 Of The Edited Page Holds A Character Code Page 437 Cannot Store.";
  const std::string kNoUtf8 = "Line 11, Column 40 Of The Edited Page Is Not Valid UTF-8 Text.";
  const Case kCases[] = {
      {"a character outside code page 437", "€", kNoByte},
      {"a byte that is not UTF-8", "\xFF", kNoUtf8},
      {"a character outside code page 437, the page marked", "€", kNoByte, "\xEF\xBB\xBF"},
      {"a byte that is not UTF-8, the page marked", "\xFF", kNoUtf8, "\xEF\xBB\xBF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    WriteFiles(bench.game(), players);
    TempFolder edits;
    edits.Write("page", c.mark + Replaced(WithWins42(page), "⌂", c.character));
    RunResult edit = bench.Edit({"edit", kCodePageName}, {"from:" + edits.PathOf("page")}, "N",
                                {{"LC_ALL", kUtf8Locale}});

    EXPECT_EQ(edit.status, 0) << edit.err;
    EXPECT_TRUE(edit.out.ends_with("\r\n" + c.refusal + "\r\n\r\nUpdate Aborted, Nothing Changed." +
                                   kEditAgain + kEditAborted))
        << edit.out;
    EXPECT_FALSE(bench.Called(2));
    std::map<std::string, std::string> files = bench.game().Snapshot();
    EXPECT_EQ(files.at("KARVELON.DAT"), players.at("KARVELON.DAT"));
    EXPECT_EQ(files.at("EXPORT.TXT"), GameFiles().at("EXPORT.TXT"));
    EXPECT_TRUE(bench.tmp().Snapshot().empty());
  }
}

// The digest that tells a changed data file, XXH3-64: fed in pieces as the file is read, it is
// the same whatever the pieces; any change to a byte, and any change of length, changes it.
TEST(EditTest, DigestSeesEveryChangeOfOneByteOrOfLength) {
  std::string bytes;
  for (int i = 0; i < 41; ++i) {
    bytes.push_back(static_cast<char>(i * 37 % 256));
  }
  const uint64_t whole = DigestOf(bytes, bytes.size());
  for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, size_t{8}, size_t{9}, size_t{16}}) {
    EXPECT_EQ(DigestOf(bytes, piece), whole) << piece;
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (int flip : {0x01, 0x80, 0xFF}) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(changed[at] ^ flip);
      EXPECT_NE(DigestOf(changed, 5), whole) << at << " " << flip;
    }
  }
  for (std::string longer : {bytes + '\0', std::string(8, '\0') + bytes}) {
    EXPECT_NE(DigestOf(longer, 5), whole);
  }
  EXPECT_NE(DigestOf(bytes.substr(0, 40), 5), whole);
  EXPECT_NE(DigestOf("", 1), DigestOf(std::string(1, '\0'), 1));
  // XXH3-64 with seed 0, as xxHash's own tools give it.
  EXPECT_EQ(DigestOf("", 1), 0x2D06800538D394C2u);
  EXPECT_EQ(DigestOf("KARVELLON", 4), 0x090DB4913219C078u);
  // The one-piece form, for a digest of each record, is the same digest.
  const std::string_view text = "KARVELLON";
  EXPECT_EQ(kvmaint::DigestOf({reinterpret_cast<const uint8_t*>(text.data()), text.size()}),
            0x090DB4913219C078u);
  EXPECT_EQ(kvmaint::DigestOf({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}),
            whole);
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
