// EDIT in this process, with an editor of the test's own that makes the operator's changes to the
// page: the page made, the edited page applied as IMPORT would, the checks, the editing again,
// a data file changed meanwhile, and the page in UTF-8 for an editor in a UTF-8 locale. How the
// system runs the operator's editor is tested in edit_posix_test.cpp and tests/windows/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "data/data_file_state.h"
#include "data/records.h"
#include "edit_pages.h"
#include "entry/entry.h"
#include "platform/editor.h"
#include "support/fake_console.h"
#include "support/faulty_file_system.h"
#include "support/run.h"
#include "support/system_calls.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::Bytes;
using testing::GameFiles;
using testing::kChampionScore;
using testing::kEditAborted;
using testing::kEditAgain;
using testing::kNoChanges;
using testing::kTopTenScore;
using testing::kUpdated;
using testing::kUserWins;
using testing::MakePlayer;
using testing::RunBinary;
using testing::RunResult;
using testing::TempFolder;
using testing::WriteFiles;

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

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  EXPECT_TRUE(out) << "cannot write " << path;
}

// The text of a step, "_" standing for a blank.
std::string StepText(std::string text) {
  for (char& c : text) {
    c = c == '_' ? ' ' : c;
  }
  return text;
}

std::vector<std::string> Split(const std::string& text, char mark) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(mark, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) {
      return parts;
    }
    start = end + 1;
  }
}

// The lines of a page, each with its LF (the last one without, where the page ends without).
std::vector<std::string> LinesOf(const std::string& page) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < page.size();) {
    size_t end = page.find('\n', start);
    end = end == std::string::npos ? page.size() : end + 1;
    lines.push_back(page.substr(start, end - start));
    start = end;
  }
  return lines;
}

// The operator at the editor. Each call does the next of its works on the page, the last work
// again for any later call, and notes what it was given and what it left. A work is steps
// joined by ",", a step's parts joined by ":", "_" in a text standing for a blank:
//   keep                        nothing
//   set:<line>:<column>:<text>  the text written over the line from that column
//   cut:<lines>                 the page cut after that many lines
//   lf                          every CR taken out, the lines ended by LF alone
//   strip                       the blanks at the end of each line taken out, with its CR
//   orig                        the page as the first call was given it
//   from:<path>                 the page replaced by the bytes of that file
//   rewrite                     the page saved as a new file of the same bytes
//   poke:<file>:<offset>:<text> the game's write of the text into its file at that offset
//   replace:<file>              the game's file replaced by a copy of itself
// The game's files are named in the game folder.
class PageEditor : public Editor {
 public:
  // What one call was given and left.
  struct Call {
    std::string path;
    std::optional<std::string> mode;  // the page's permission bits, where files have them
    std::string seen;
    std::string after;
  };

  PageEditor(std::string game_folder, std::vector<std::string> works)
      : game_folder_(std::move(game_folder)), works_(std::move(works)) {}

  void Edit(const std::string& path) override {
    Call call{path, testing::PermissionBits(path), ReadWhole(path), {}};
    const std::string work =
        works_.empty() ? "keep" : works_[std::min(calls_.size(), works_.size() - 1)];
    calls_.push_back(call);
    for (const std::string& step : Split(work, ',')) {
      Do(step, path);
    }
    calls_.back().after = ReadWhole(path);
  }

  const std::vector<Call>& calls() const { return calls_; }

 private:
  void Do(const std::string& step, const std::string& page) {
    const std::vector<std::string> parts = Split(step, ':');
    const auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    const auto number_at = [&](size_t i) { return static_cast<size_t>(std::stoull(part(i))); };
    const auto in_game = [&](const std::string& file) { return game_folder_ + "/" + file; };
    // The page's lines, each without its LF, changed by `change`, ended by LF again.
    const auto change_lines = [&](const auto& change) {
      std::string changed;
      size_t number = 0;
      for (std::string line : LinesOf(ReadWhole(page))) {
        const bool ended = line.ends_with('\n');
        if (ended) {
          line.pop_back();
        }
        if (change(++number, line)) {
          changed += line + (ended ? "\n" : "");
        }
      }
      WriteWhole(page, changed);
    };
    const std::string& name = parts[0];
    if (name == "keep") {
    } else if (name == "set") {
      const size_t line = number_at(1);
      const std::string text = StepText(part(3));
      change_lines([&](size_t number, std::string& bytes) {
        if (number == line) {
          const size_t at = std::min(number_at(2) - 1, bytes.size());
          const size_t rest = std::min(at + text.size(), bytes.size());
          bytes = bytes.substr(0, at) + text + bytes.substr(rest);
        }
        return true;
      });
    } else if (name == "cut") {
      change_lines([&](size_t number, std::string&) { return number <= number_at(1); });
    } else if (name == "lf") {
      std::string bytes = ReadWhole(page);
      std::erase(bytes, '\r');
      WriteWhole(page, bytes);
    } else if (name == "strip") {
      change_lines([](size_t, std::string& bytes) {
        bytes.erase(bytes.find_last_not_of('\r') + 1);
        bytes.erase(bytes.find_last_not_of(' ') + 1);
        return true;
      });
    } else if (name == "orig") {
      WriteWhole(page, calls_.front().seen);
    } else if (name == "from") {
      WriteWhole(page, ReadWhole(step.substr(5)));  // the path may hold ':' (a drive)
    } else if (name == "rewrite") {
      WriteWhole(page + ".new", ReadWhole(page));
      std::filesystem::rename(page + ".new", page);
    } else if (name == "poke") {
      std::fstream file(in_game(part(1)), std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(static_cast<std::streamoff>(number_at(2)));
      file << StepText(part(3));
      file.close();
      EXPECT_TRUE(file) << "cannot write " << part(1);
    } else if (name == "replace") {
      WriteWhole(in_game(part(1)) + ".new", ReadWhole(in_game(part(1))));
      std::filesystem::rename(in_game(part(1)) + ".new", in_game(part(1)));
    } else {
      ADD_FAILURE() << "no such step: " << step;
    }
  }

  std::string game_folder_;
  std::vector<std::string> works_;
  std::vector<Call> calls_;
};

// The folder that holds the entry at `path`, and its name there.
std::string FolderOf(const std::string& path) {
  return path.substr(0, path.find_last_of("/\\"));
}
std::string NameOf(const std::string& path) {
  return path.substr(path.find_last_of("/\\") + 1);
}

// A game folder and an empty folder for temporary files, where the private page is made.
class EditBench {
 public:
  EditBench() { WriteFiles(game_, GameFiles()); }

  std::string ToolPath(const std::string& name) const { return tools_.PathOf(name); }
  // A file of the test's own, beside neither folder.
  void AddTool(const std::string& name, const std::string& text) const { tools_.Write(name, text); }
  const TempFolder& game() const { return game_; }
  const TempFolder& tmp() const { return tmp_; }

  // EDIT in the game folder, in this process, with the test's editor doing `works`, one per
  // call, and a console whose locale writes characters in UTF-8 or not.
  RunResult Edit(const std::vector<std::string>& arguments, const std::vector<std::string>& works,
                 const std::string& keys = {}, bool utf8 = false) {
    editor_ = std::make_unique<PageEditor>(game_.path(), works);
    testing::PrivateFolder in(tmp_);
    testing::FaultyFileSystem fs(MakeRealFileSystem(game_.path()), {});
    testing::FakeConsole console(keys);
    console.SetUsesUtf8(utf8);
    RunResult result;
    result.status = RunKvmaint(arguments, fs, console, *editor_);
    result.out = console.out();
    result.err = console.err();
    return result;
  }

  // The binary in the game folder.
  RunResult Run(const std::vector<std::string>& arguments, const std::string& keys) const {
    return RunBinary(game_.path(), arguments, keys);
  }

  bool Called(int call) const {
    return editor_ != nullptr && editor_->calls().size() >= static_cast<size_t>(call);
  }
  // What the editor was given or left at a call: "seen", "after", "path", "mode".
  std::string Log(const std::string& what, int call) const {
    if (!Called(call)) {
      ADD_FAILURE() << "the editor was not called " << call << " times";
      return {};
    }
    const PageEditor::Call& c = editor_->calls()[static_cast<size_t>(call - 1)];
    if (what == "seen") {
      return c.seen;
    }
    if (what == "after") {
      return c.after;
    }
    if (what == "path") {
      return c.path;
    }
    if (what == "mode") {
      return c.mode.value_or("");
    }
    ADD_FAILURE() << "no such note: " << what;
    return {};
  }

 private:
  TempFolder game_;
  TempFolder tmp_;
  TempFolder tools_;
  std::unique_ptr<PageEditor> editor_;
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
      // Only the operator's own, where files have permission bits.
      const bool modes = testing::PermissionBits(bench.tmp().path()).has_value();
      EXPECT_EQ(bench.Log("mode", 1), modes ? "600" : "");
      EXPECT_EQ(FolderOf(bench.Log("path", 1)), bench.tmp().path());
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

    const std::string kept = bench.Log("path", 1);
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
    EXPECT_EQ(bench.tmp().Read(NameOf(kept)), bench.Log("after", 1));

    // The kept page, copied to EXPORT.TXT, is what IMPORT applies.
    bench.game().Write("EXPORT.TXT", bench.tmp().Read(NameOf(kept)));
    RunResult imported = bench.Run({"import"}, "Y");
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
  const std::map<std::string, std::string> players = {{"KARVELON.DAT", CodePagePlayers()}};
  const Reference exported = RunOnCopy({"export", kCodePageName}, {}, players);
  const std::string page = exported.files.at("EXPORT.TXT");
  ASSERT_NE(page.find("[" + kCodePageName), std::string::npos);  // EXPORT's own code page bytes
  struct Case {
    const char* what;
    bool utf8;           // the operator's locale writes characters in UTF-8
    std::string edited;  // in the locale's form; empty: left as it was, so nothing is asked
    std::string seen;    // what the editor is given
  };
  const Case kCases[] = {
      {"UTF-8, left as it was", true, "", InUtf8(page)},
      {"UTF-8, a field changed", true, WithWins42(InUtf8(page)), InUtf8(page)},
      {"UTF-8 marked by the editor", true, "\xEF\xBB\xBF" + WithWins42(InUtf8(page)), InUtf8(page)},
      {"a locale not in UTF-8 (the C locale): the code page", false, "", page},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    WriteFiles(bench.game(), players);
    TempFolder edits;
    edits.Write("page", c.edited);
    const std::string work = c.edited.empty() ? "keep" : "from:" + edits.PathOf("page");
    RunResult edit =
        bench.Edit({"edit", kCodePageName}, {work}, c.edited.empty() ? "" : "Y", c.utf8);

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
  const std::map<std::string, std::string> players = {{"KARVELON.DAT", CodePagePlayers()}};
  const std::string page = RunOnCopy({"export", kCodePageName}, {}, players).files.at("EXPORT.TXT");
  EditBench bench;
  WriteFiles(bench.game(), players);
  TempFolder edits;
  edits.Write("page", WithWins42(InUtf8(page)));
  RunResult edit =
      bench.Edit({"edit", kCodePageName},
                 {"from:" + edits.PathOf("page") + ",poke:KARVELON.DAT:410:X"}, "Y", true);

  EXPECT_EQ(edit.status, 1);
  const std::string kept = bench.Log("path", 1);
  EXPECT_EQ(edit.err, "kvmaint: KARVELON.DAT changed during the edit; the edited page is kept in " +
                          kept + "\n");
  EXPECT_EQ(bench.tmp().Read(NameOf(kept)), WithWins42(page));
}

TEST(EditTest, RefusesACharacterTheCodePageCannotStoreAndOffersToEditAgain) {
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
    RunResult edit =
        bench.Edit({"edit", kCodePageName}, {"from:" + edits.PathOf("page")}, "N", true);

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

}  // namespace
}  // namespace kvmaint
