// Files that are not what the tool expects, end to end: each gets a clear message or its
// specified outcome, the exit status of the error rule, and no file changes that should not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "data/records.h"
#include "support/run.h"
#include "support/system_calls.h"

namespace kvmaint {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;
using testing::MakeUser;
using testing::RunBinary;
using testing::RunInProcess;
using testing::RunResult;
using testing::TempFolder;

constexpr size_t kPageLineBytes = 80;  // 78 columns and CR LF
constexpr size_t kOneMegabyte = 1024 * 1024;

// The closing lines that say a command did its work; none may follow an error line.
const std::string kSuccessTexts[] = {
    "Record Written, Now Use",         "Record's Written",
    "Record Has Been Updated.",        "Record Has Been Deleted.",
    "Has Been Reset To Previous Day.",
};

// Three users in a fixed order, 3 * 308 = 924 bytes. The tests rely on that order: JOHN SMITH is
// the first 308 bytes, so substr(308) is the file without him, and PETER BROWN is the last record
// a listing may show.
std::string UserFile() {
  return Bytes(std::vector<UserRecord>{MakeUser("JOHN SMITH", 1), MakeUser("MARY JONES", 2),
                                       MakeUser("PETER BROWN", 3)});
}

std::string ChampionFile() {
  ChampionRecord champions;
  champions.SetAllTimeChampionName("MARY JONES");
  champions.SetAllTimeChampionScore(950);
  champions.SetLastMonthChampionName("PETER BROWN");
  champions.SetLastMonthChampionScore(610);
  return Bytes(std::vector<ChampionRecord>{champions});
}

// Scores fall with the rank so that the file is in proper top-ten order: rank 1 gets 1000000 * 10
// = 10000000, rank 2 gets 9000000. The factor is an int64_t, so the product is worked out in 64
// bits.
std::string TopTenFile() {
  std::vector<TopTenEntry> entries(kTopTenRanks);
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    entries[static_cast<size_t>(rank - 1)].SetFullName("PLAYER " + std::to_string(rank));
    entries[static_cast<size_t>(rank - 1)].SetScore(int64_t{1000000} * (11 - rank));
  }
  return Bytes(entries);
}

// Neither a backup nor EXPORT.TXT is written here. A case that needs one makes it in its setup,
// and one that turns up during a run counts as a change unless the case lists it.
void WriteGameFolder(const TempFolder& folder) {
  folder.Write(kUserFile, UserFile());
  folder.Write(kPreviousDayFile, UserFile());
  folder.Write(kChampionFile, ChampionFile());
  folder.Write(kTopTenFile, TopTenFile());
}

// The page the tool exports from the game folder for these arguments.
std::string ExportedPage(const std::vector<std::string>& arguments) {
  // The page comes from a folder of its own, which holds the same records as the folder of a case.
  // That is why importing an unedited page there gives back the very same record.
  TempFolder folder;
  WriteGameFolder(folder);
  RunResult result = RunBinary(folder.path(), arguments);
  // The exception ends the test that asked for the page instead of letting it go on with a bad
  // one. A name that matches no user also exits with 0, so the arguments have to name a record
  // that WriteGameFolder puts in place.
  if (result.status != 0) {
    throw std::runtime_error("export failed: " + result.err);
  }
  return folder.Read(kExchangeFile);
}

const std::string& UserPage() {
  // Exported on first use and then kept for the rest of the process, so the binary runs once for
  // this page however many cases use it. If the export throws, nothing is kept and the next call
  // tries again. Callers get a const reference, and the helpers that edit a page work on a copy.
  static const std::string page = ExportedPage({"export", "john", "smith"});
  return page;
}
const std::string& ChampionPage() {
  static const std::string page = ExportedPage({"export", "champion"});
  return page;
}
const std::string& TopTenPage() {
  static const std::string page = ExportedPage({"export", "top-ten"});
  return page;
}

// The page with `text` over the columns from `column` on of line `line` (both 1-based).
std::string WithField(std::string page, int line, int column, const std::string& text) {
  page.replace(static_cast<size_t>(line - 1) * kPageLineBytes + static_cast<size_t>(column - 1),
               text.size(), text);
  return page;
}

// The page with `tail` put between line `line`'s 78 columns and its CR LF.
std::string WithLongLine(std::string page, int line, const std::string& tail) {
  page.insert(static_cast<size_t>(line - 1) * kPageLineBytes + 78, tail);
  return page;
}

std::string FirstLines(const std::string& page, int lines) {
  // Cuts right after a CR LF, so the page ends in a whole line: 30 lines are 2400 bytes. What such
  // a page lacks is lines, not the end of one.
  return page.substr(0, static_cast<size_t>(lines) * kPageLineBytes);
}

// Bytes of a fixed pseudo-random sequence, so the garbage is the same on every run.
std::string Garbage(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& byte : bytes) {
    // A linear congruential step, which wraps modulo 2^32 by the rules of unsigned arithmetic. The
    // byte is taken from the top 8 bits because the low bits of such a generator repeat after very
    // few steps.
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

using Prepare = std::function<void(const TempFolder&)>;

Prepare Write(const std::string& name, const std::string& bytes) {
  // Captures by value, so the step owns its name and bytes. The callers pass temporaries, such as
  // a string of 1 MB, that are gone by the time RunCases runs the step.
  return [=](const TempFolder& folder) { folder.Write(name, bytes); };
}

Prepare Directory(const std::string& name) {
  return [=](const TempFolder& folder) {
    // The game folder may already have a file of this name, and create_directory needs the name
    // free. If there is no such file, remove just returns false, so this also works for
    // EXPORT.TXT.
    std::filesystem::remove(folder.PathOf(name));
    std::filesystem::create_directory(folder.PathOf(name));
  };
}

Prepare SymbolicLink(const std::string& name, const std::string& target) {
  return [=](const TempFolder& folder) {
    // Removes nothing first, so the name has to be free, or create_symlink throws. That holds for
    // EXPORT.TXT, which the game folder lacks; for a data file use LinkTo. A relative target is
    // looked up from the folder that holds the link.
    std::filesystem::create_symlink(target, folder.PathOf(name));
  };
}

// Grows the file, without writing its blocks, to hold `records` user records.
Prepare Sparse(const std::string& name, int64_t records) {
  return [=](const TempFolder& folder) {
    // Opening to append creates the file if it is missing and keeps what it holds, where a plain
    // output stream would empty it. The records of the game folder thus stay at the front, and
    // resize_file adds only zero bytes behind them.
    std::ofstream(folder.PathOf(name), std::ios::binary | std::ios::app).close();
    std::filesystem::resize_file(folder.PathOf(name), static_cast<uintmax_t>(records * 308));
  };
}

// Runs the steps in the order given, which matters when a later step replaces or points to what an
// earlier one made. An empty Prepare must not be among them: calling one throws
// std::bad_function_call.
Prepare All(std::vector<Prepare> steps) {
  return [=](const TempFolder& folder) {
    for (const Prepare& step : steps) {
      step(folder);
    }
  };
}

// One run of the tool and what it must leave behind. The cases name their fields with designated
// initializers, which have to follow the order of declaration here, so a new field goes where the
// existing cases still compile. A field left out keeps its default, which means a run that exits
// with 0 and changes no file.
struct Case {
  // Not owned: the text has to live until RunCases is done. String literals do; a text put
  // together at run time has to be stored somewhere, as DataFileNamesThatAreNoFiles does.
  const char* what = "";
  Prepare setup = {};
  std::vector<std::string> arguments = {};
  // What the run gets as typed answers. Cases that should end before a question mostly leave it
  // empty.
  std::string keys = {};
  int status = 0;
  std::string out_has = {};    // status 0: a text the output holds
  std::string err_names = {};  // status 1: the file the one error line names
  // Files that may differ after the run, not files that must. A case that cares what ends up in
  // them compares the contents in `check`.
  std::set<std::string> changed = {};
  std::set<std::string> read_only = {};  // run in process, with these names refusing writing
  // Runs last, after the common checks, and even if some of those failed.
  std::function<void(const TempFolder&, const RunResult&)> check = {};
};

RunResult Run(const TempFolder& folder, const Case& c) {
  // The real binary is the normal way. Only a case with read_only names runs in process, since
  // that is where a FaultyFileSystem can be put under the commands.
  if (c.read_only.empty()) {
    return RunBinary(folder.path(), c.arguments, c.keys);
  }
  FaultyFileSystem::Options options;
  options.read_only = c.read_only;
  return RunInProcess(folder, c.arguments, c.keys, options);
}

void ExpectOnlyChanged(const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after,
                       const std::set<std::string>& changed) {
  // The names of both snapshots are joined, so that a file that appeared and a file that vanished
  // are both noticed; walking just one map would miss one of the two.
  std::set<std::string> names;
  for (const auto& [name, bytes] : before) {
    names.insert(name);
  }
  for (const auto& [name, bytes] : after) {
    names.insert(name);
  }
  for (const std::string& name : names) {
    if (changed.count(name) != 0) {
      continue;
    }
    SCOPED_TRACE(name);
    auto was = before.find(name);
    auto is = after.find(name);
    // A missing entry would make the comparison below dereference end(), hence ASSERT. It returns
    // from this function only: the names after it go unchecked, but RunCases carries on with the
    // case.
    ASSERT_TRUE(was != before.end()) << "left behind";
    ASSERT_TRUE(is != after.end()) << "removed";
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a failure from printing both files,
    // which can be 1 MB or more of binary data.
    EXPECT_TRUE(was->second == is->second) << "changed";
  }
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no case sees what another one wrote and their order does not
    // matter.
    TempFolder folder;
    WriteGameFolder(folder);
    // Several cases use the game folder as it is and leave `setup` empty, and an empty
    // std::function must not be called.
    if (c.setup) {
      c.setup(folder);
    }
    // Taken after the setup, so that the files the setup made belong to the state that has to
    // survive the run.
    const auto before = folder.Snapshot();
    RunResult result = Run(folder, c);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    if (c.status == 0) {
      EXPECT_EQ(result.err, "");
      EXPECT_NE(result.out.find(c.out_has), std::string::npos) << result.out;
    } else {
      // The error rule: exactly one line on the error output, which starts with the program's name
      // and names the file at fault. rfind with position 0 matches at the very start or not at
      // all.
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_EQ(result.err.rfind("kvmaint: ", 0), 0u) << result.err;
      EXPECT_NE(result.err.find(c.err_names), std::string::npos) << result.err;
      // A command that printed its closing line and then failed would tell the operator two
      // opposite things, so the output is searched for these texts as well.
      for (const std::string& success : kSuccessTexts) {
        EXPECT_EQ(result.out.find(success), std::string::npos) << result.out;
      }
    }
    ExpectOnlyChanged(before, folder.Snapshot(), c.changed);
    if (c.check) {
      c.check(folder, result);
    }
  }
}

const std::string kInvalid = "Invalid Import File, Aborting.";

TEST(HostileInput, ExchangeFile) {
  const std::string edited_wins = WithField(UserPage(), 12, 33, "42     ");
  RunCases({
      {.what = "empty",
       .setup = Write(kExchangeFile, ""),
       .arguments = {"import"},
       .out_has = kInvalid},
      {.what = "binary garbage",
       .setup = Write(kExchangeFile, Garbage(8192)),
       .arguments = {"import"},
       .out_has = kInvalid},
      {.what = "full of NUL bytes",
       .setup = Write(kExchangeFile, std::string(UserPage().size(), '\0')),
       .arguments = {"import"},
       .out_has = kInvalid},
      {.what = "1 MB on one line and no line end",
       .setup = Write(kExchangeFile, std::string(kOneMegabyte, 'x')),
       .arguments = {"import"},
       .out_has = kInvalid},
      {.what = "1 MB on one line of a page: text past column 78 is no part of the layout",
       .setup = Write(kExchangeFile, WithLongLine(UserPage(), 11, std::string(kOneMegabyte, 'y'))),
       .arguments = {"import"},
       .out_has = "\r\nLine 11, Column 79 Of EXPORT.TXT Does Not Match The Page Layout, Nothing "
                  "Changed.\r\n"},
      {.what = "1 MB of blanks on one line of a page: its first 78 columns count",
       .setup = Write(kExchangeFile, WithLongLine(UserPage(), 11, std::string(kOneMegabyte, ' '))),
       .arguments = {"import"},
       .keys = "Y",
       .out_has = "Found Record #1 Belonging To JOHN SMITH                    \r\n",
       // The unedited page gives back the very record.
       .check = [](const TempFolder& folder,
                   const RunResult&) { EXPECT_TRUE(folder.Read(kUserFile) == UserFile()); }},
      {.what = "missing its last lines",
       .setup = Write(kExchangeFile, FirstLines(UserPage(), 30)),
       .arguments = {"import"},
       .out_has = "EXPORT.TXT File Is Incomplete: 30 Of The 53 Lines Of A User Page Found"},
      {.what = "a directory, import: not a file",
       .setup = Directory(kExchangeFile),
       .arguments = {"import"},
       .out_has = "EXPORT.TXT File Not Found..."},
      {.what = "a directory, export: cannot be replaced",
       .setup = Directory(kExchangeFile),
       .arguments = {"export", "john", "smith"},
       .status = 1,
       .err_names = "EXPORT.TXT"},
      {.what = "a symbolic link, import: read through it",
       .setup = All({Write("PAGE.TXT", edited_wins), SymbolicLink(kExchangeFile, "PAGE.TXT")}),
       .arguments = {"import"},
       .keys = "Y",
       .out_has = "Record Has Been Updated.",
       .changed = {kUserFile},
       .check =
           [](const TempFolder& folder, const RunResult&) {
             // Lays the first record's bytes over a UserRecord, so the new value is read through
             // its accessor rather than at an offset written down here.
             UserRecord john;
             std::string users = folder.Read(kUserFile);
             std::copy_n(users.begin(), john.bytes().size(), john.bytes().begin());
             EXPECT_EQ(john.MonthlyWins(), 42);
             // From byte 308 on come the second and third users. An import of record 1 must leave
             // them byte for byte as they were.
             EXPECT_TRUE(users.substr(308) == UserFile().substr(308));
           }},
      {.what = "a dangling symbolic link, import: no file",
       .setup = SymbolicLink(kExchangeFile, "GONE.TXT"),
       .arguments = {"import"},
       .out_has = "EXPORT.TXT File Not Found..."},
      {.what = "a symbolic link, export: the link is replaced, its target never written",
       .setup = All({Write("OTHER.TXT", "precious"), SymbolicLink(kExchangeFile, "OTHER.TXT")}),
       .arguments = {"export", "john", "smith"},
       .out_has = "Record Written, Now Use Your ASCII Editor",
       .changed = {kExchangeFile},
       .check =
           [](const TempFolder& folder, const RunResult&) {
             // PathOf's file would look the same through a link with the right contents, so the
             // link itself is tested too. That OTHER.TXT kept its text is shown by its absence
             // from `changed`.
             EXPECT_FALSE(std::filesystem::is_symlink(folder.PathOf(kExchangeFile)));
             EXPECT_TRUE(folder.Read(kExchangeFile) == UserPage());
           }},
  });
}

TEST(HostileInput, DataFiles) {
  // 924 bytes of whole records and 100 of a fourth, 1024 in all. The tail is too short for a
  // record and must not be taken for one.
  const std::string partial_users = UserFile() + std::string(100, 'z');
  // The import learns from the page which data file it is about, so a valid page has to be in
  // place for the run to get as far as the directory that bears the file's name.
  const Prepare user_page = Write(kExchangeFile, UserPage());
  const Prepare champion_page = Write(kExchangeFile, ChampionPage());
  const Prepare top_ten_page = Write(kExchangeFile, TopTenPage());
  // An EXPORT.TXT from before the run. The exports that fail must leave it alone, which holds only
  // if they read the data file before they replace the page.
  const Prepare earlier_page = Write(kExchangeFile, "an earlier page, being edited");
  RunCases({
      {.what = "user file of 0 bytes, listing",
       .setup = Write(kUserFile, ""),
       .arguments = {"list"},
       .out_has = "-------------------------------\r\n"},
      {.what = "user file of 0 bytes, export",
       .setup = Write(kUserFile, ""),
       .arguments = {"export", "john", "smith"},
       .out_has = "User Not Found, Aborting Export."},
      {.what = "user file of 0 bytes, deletion",
       .setup = Write(kUserFile, ""),
       .arguments = {"delete", "john", "smith"},
       .out_has = "JOHN SMITH Record Not Found."},
      {.what = "previous-day copy of 0 bytes, reset",
       .setup = Write(kPreviousDayFile, ""),
       .arguments = {"reset", "john", "smith"},
       .out_has = "User Name: JOHN SMITH Not Found In Yesterday's File"},
      {.what = "champion file of 0 bytes, export: zeros on the page",
       .setup = Write(kChampionFile, ""),
       .arguments = {"export", "champion"},
       .out_has = "Record Written, Now Use Your ASCII Editor",
       .changed = {kExchangeFile}},
      {.what = "top-ten file of 0 bytes, export",
       .setup = Write(kTopTenFile, ""),
       .arguments = {"export", "top-ten"},
       .out_has = "Record's Written, Now Use Your ASCII Editor",
       .changed = {kExchangeFile}},
      {.what = "user file with a partial record, listing: whole records only",
       .setup = Write(kUserFile, partial_users),
       .arguments = {"list"},
       .out_has = "Record #03  PETER BROWN",
       .check =
           [](const TempFolder&, const RunResult& result) {
             // Three whole records are listed; the 100 bytes behind them must not show up as a
             // fourth.
             EXPECT_EQ(result.out.find("Record #04"), std::string::npos);
           }},
      {.what = "user file with a partial record, deletion: the new file has whole records",
       .setup = Write(kUserFile, partial_users),
       .arguments = {"delete", "john", "smith"},
       .keys = "Y",
       .out_has = "JOHN SMITH's Record Has Been Deleted.",
       .changed = {kUserFile, kBackupFile},
       .check =
           [partial_users](const TempFolder& folder, const RunResult&) {
             // The new file is 924 - 308 = 616 bytes: the deleted record and the partial one are
             // both gone. The backup still has all 1024 bytes, so the odd tail is not lost.
             EXPECT_TRUE(folder.Read(kUserFile) == UserFile().substr(308));
             EXPECT_TRUE(folder.Read(kBackupFile) == partial_users);
           }},
      {.what = "champion file with a partial record, export",
       .setup = Write(kChampionFile, ChampionFile().substr(0, 100)),
       .arguments = {"export", "champ"},
       .out_has = "Record Written, Now Use Your ASCII Editor",
       .changed = {kExchangeFile}},
      {.what = "user file a directory, listing",
       .setup = Directory(kUserFile),
       .arguments = {"list"},
       .status = 1,
       .err_names = kUserFile},
      {.what = "user file a directory, export",
       .setup = All({Directory(kUserFile), earlier_page}),
       .arguments = {"export", "john", "smith"},
       .status = 1,
       .err_names = kUserFile},
      {.what = "user file a directory, deletion",
       .setup = Directory(kUserFile),
       .arguments = {"delete", "john", "smith"},
       .status = 1,
       .err_names = kUserFile},
      {.what = "user file a directory, import",
       .setup = All({Directory(kUserFile), user_page}),
       .arguments = {"import"},
       .status = 1,
       .err_names = kUserFile},
      {.what = "user file a directory, reset",
       .setup = Directory(kUserFile),
       .arguments = {"reset", "john", "smith"},
       .keys = "Y",
       .status = 1,
       .err_names = kUserFile},
      {.what = "backup name taken by a directory, deletion: the user file stays",
       .setup = Directory(kBackupFile),
       .arguments = {"delete", "john", "smith"},
       .keys = "Y",
       .status = 1,
       .err_names = kBackupFile},
      {.what = "previous-day copy a directory: a failure, not a missing copy",
       .setup = Directory(kPreviousDayFile),
       .arguments = {"reset", "john", "smith"},
       .status = 1,
       .err_names = kPreviousDayFile},
      {.what = "champion file a directory, export",
       .setup = All({Directory(kChampionFile), earlier_page}),
       .arguments = {"export", "champion"},
       .status = 1,
       .err_names = kChampionFile},
      {.what = "champion file a directory, import",
       .setup = All({Directory(kChampionFile), champion_page}),
       .arguments = {"import"},
       .status = 1,
       .err_names = kChampionFile},
      {.what = "top-ten file a directory, export",
       .setup = All({Directory(kTopTenFile), earlier_page}),
       .arguments = {"export", "top-ten"},
       .status = 1,
       .err_names = kTopTenFile},
      {.what = "top-ten file a directory, import",
       .setup = All({Directory(kTopTenFile), top_ten_page}),
       .arguments = {"import"},
       .status = 1,
       .err_names = kTopTenFile},
  });
}

Prepare Fifo(const std::string& name) {
  return [=](const TempFolder& folder) {
    std::filesystem::remove(folder.PathOf(name));
    // ASSERT needs a function that returns void, which this lambda does. A failure leaves only the
    // lambda, and the case then runs without the pipe and fails on its own checks.
    ASSERT_TRUE(testing::MakeFifo(folder.PathOf(name)));
  };
}

Prepare LinkTo(const std::string& name, const std::string& target) {
  return [=](const TempFolder& folder) {
    // Clears the name first, unlike SymbolicLink, since the data files are already in the game
    // folder. remove takes away a link itself, never its target.
    std::filesystem::remove(folder.PathOf(name));
    std::filesystem::create_symlink(target, folder.PathOf(name));
  };
}

// A pipe, a device or a folder under a data file's name holds no records: every command that
// uses the file stops with the failure line that names it, before any question, never reading
// it as empty and never waiting for a writer to the pipe (a wait would hang the run).
TEST(HostileInput, DataFileNamesThatAreNoFiles) {
  // A command paired with one data file it has to read. The same command is listed again for
  // another file where it uses both, as "delete" is for the user file and the backup.
  struct Use {
    std::string file;
    std::vector<std::string> arguments;
    Prepare page = {};  // EXPORT.TXT, for the import
  };
  const std::vector<Use> uses = {
      {kUserFile, {"list"}},
      {kUserFile, {"export", "john", "smith"}},
      {kUserFile, {"import"}, Write(kExchangeFile, UserPage())},
      {kUserFile, {"reset", "john", "smith"}},
      {kUserFile, {"delete", "john", "smith"}},
      {kUserFile, {"edit", "john", "smith"}},
      {kUserFile, {"restore"}},
      {kUserFile, {"check"}},
      {kPreviousDayFile, {"reset", "john", "smith"}},
      {kPreviousDayFile, {"check"}},
      {kBackupFile, {"delete", "john", "smith"}},
      {kBackupFile, {"restore"}},
      {kBackupFile, {"check"}},
      {kChampionFile, {"export", "champion"}},
      {kChampionFile, {"import"}, Write(kExchangeFile, ChampionPage())},
      {kChampionFile, {"edit", "champion"}},
      {kChampionFile, {"check"}},
      {kTopTenFile, {"export", "top-ten"}},
      {kTopTenFile, {"import"}, Write(kExchangeFile, TopTenPage())},
      {kTopTenFile, {"edit", "top-ten"}},
      {kTopTenFile, {"check"}},
  };
  // `make` is a std::function so that plain functions such as Fifo and lambdas that add a target
  // fit in one table. The link kinds show that the check has to look at what the name leads to.
  const struct {
    const char* what;
    std::function<Prepare(const std::string&)> make;
  } kinds[] = {
      {"a pipe", Fifo},
      {"a link to /dev/zero", [](const std::string& name) { return LinkTo(name, "/dev/zero"); }},
      {"a link to a pipe",
       [](const std::string& name) {
         // The pipe is made under a name of its own, and the relative link then finds it in the
         // same folder.
         return All({Fifo("PIPE"), LinkTo(name, "PIPE")});
       }},
      {"a folder", Directory},
  };
  std::vector<Case> cases;
  std::vector<std::string> names;  // kept for the cases' `what`
  // `what` points into these strings. If the vector grew, it would move them, and a short string's
  // characters move with it, leaving earlier cases with dangling pointers. Room for all 4 * 21 =
  // 84 is therefore set aside before the first push_back.
  names.reserve(std::size(kinds) * uses.size());
  for (const auto& kind : kinds) {
    for (const Use& use : uses) {
      std::string what = use.file + " " + kind.what + ":";
      for (const std::string& word : use.arguments) {
        what += " " + word;
      }
      names.push_back(what);
      // RESTORE needs a backup beside the user file, and the others one of each, to get far.
      std::vector<Prepare> setup = {Write(kBackupFile, UserFile()), kind.make(use.file)};
      // Only the imports have a page. An empty Prepare in the list would throw when All calls it.
      if (use.page) {
        setup.push_back(use.page);
      }
      // The answers are supplied although no question may come: a command that asks one by mistake
      // gets its yes and runs on, and the check on the output then reports the question.
      cases.push_back({.what = names.back().c_str(),
                       .setup = All(setup),
                       .arguments = use.arguments,
                       .keys = "YY",
                       .status = 1,
                       .err_names = "cannot read " + use.file + ": not a regular file",
                       .check = [](const TempFolder&, const RunResult& result) {
                         EXPECT_EQ(result.out.find("[Y]es / [N]o"), std::string::npos)
                             << result.out;
                       }});
    }
  }
  RunCases(cases);
}

TEST(HostileInput, FilesBeyondTheFormatsRecordCount) {
  // One record more than the 32767 that the last case shows to work: 32768 * 308 = 10092544 bytes.
  // The front of the file is still the three known users, so a command that ignored the count
  // would find its name and succeed.
  const Prepare too_many_users = Sparse(kUserFile, 32768);
  RunCases({
      {.what = "listing",
       .setup = too_many_users,
       .arguments = {"list"},
       .status = 1,
       .err_names = kUserFile},
      {.what = "export",
       .setup = too_many_users,
       .arguments = {"export", "john", "smith"},
       .status = 1,
       .err_names = kUserFile},
      {.what = "import, before the question",
       .setup = All({too_many_users, Write(kExchangeFile, UserPage())}),
       .arguments = {"import"},
       .status = 1,
       .err_names = kUserFile},
      {.what = "deletion",
       .setup = too_many_users,
       .arguments = {"delete", "john", "smith"},
       .status = 1,
       .err_names = kUserFile},
      {.what = "reset from a copy that large",
       .setup = Sparse(kPreviousDayFile, 40000),
       .arguments = {"reset", "john", "smith"},
       .status = 1,
       .err_names = kPreviousDayFile},
      {.what = "the largest count the format has still works",
       .setup = Sparse(kUserFile, 32767),
       .arguments = {"export", "mary", "jones"},
       .out_has = "Record Written, Now Use Your ASCII Editor",
       .changed = {kExchangeFile}},
  });
}

TEST(HostileInput, ReadOnlyFiles) {
  // Each case refuses writing to one file. Commands that only read that file must work as usual,
  // and those that would write it must fail with its name and leave the whole folder as it was.
  const Prepare user_page = Write(kExchangeFile, UserPage());
  RunCases({
      {.what = "user file, listing reads it",
       .arguments = {"list"},
       .out_has = "Record #03  PETER BROWN",
       .read_only = {kUserFile}},
      {.what = "user file, export reads it",
       .arguments = {"export", "john", "smith"},
       .out_has = "Record Written, Now Use Your ASCII Editor",
       .changed = {kExchangeFile},
       .read_only = {kUserFile}},
      {.what = "user file, import cannot write it",
       .setup = user_page,
       .arguments = {"import"},
       .keys = "Y",
       .status = 1,
       .err_names = kUserFile,
       .read_only = {kUserFile}},
      {.what = "user file, deletion cannot replace it",
       .arguments = {"delete", "john", "smith"},
       .status = 1,
       .err_names = kUserFile,
       .read_only = {kUserFile}},
      {.what = "user file, reset cannot write it",
       .arguments = {"reset", "john", "smith"},
       .keys = "Y",
       .status = 1,
       .err_names = kUserFile,
       .read_only = {kUserFile}},
      {.what = "previous-day copy, reset only reads it",
       .arguments = {"reset", "john", "smith"},
       .keys = "Y",
       .out_has = "JOHN SMITH's Record Has Been Reset To Previous Day.",
       .changed = {kUserFile},
       .read_only = {kPreviousDayFile}},
      {.what = "champion file, export reads it",
       .arguments = {"export", "champion"},
       .out_has = "Record Written, Now Use Your ASCII Editor",
       .changed = {kExchangeFile},
       .read_only = {kChampionFile}},
      {.what = "champion file, import cannot write it",
       .setup = Write(kExchangeFile, ChampionPage()),
       .arguments = {"import"},
       .keys = "Y",
       .status = 1,
       .err_names = kChampionFile,
       .read_only = {kChampionFile}},
      {.what = "top-ten file, export reads it",
       .arguments = {"export", "top-ten"},
       .out_has = "Record's Written, Now Use Your ASCII Editor",
       .changed = {kExchangeFile},
       .read_only = {kTopTenFile}},
      {.what = "top-ten file, import cannot write it",
       .setup = Write(kExchangeFile, TopTenPage()),
       .arguments = {"import"},
       .keys = "Y",
       .status = 1,
       .err_names = kTopTenFile,
       .read_only = {kTopTenFile}},
      {.what = "EXPORT.TXT, import only reads it",
       .setup = user_page,
       .arguments = {"import"},
       .keys = "Y",
       .out_has = "Record Has Been Updated.",
       .changed = {kUserFile},
       .read_only = {kExchangeFile}},
  });
}

TEST(HostileInput, NameOf200Characters) {
  // The export is given lower-case letters and must show them in upper case, so one text serves
  // all three cases. All 200 characters have to come back, which a name cut to a field's width
  // would not do.
  const std::string name(200, 'Q');
  RunCases({
      {.what = "export",
       .setup = Write(kExchangeFile, "an earlier page, being edited"),
       .arguments = {"export", std::string(200, 'q')},
       .out_has = "Searching For: " + name + "\r\n\r\nUser Not Found, Aborting Export."},
      {.what = "deletion",
       .arguments = {"delete", name},
       .out_has = name + " Record Not Found.\r\n\r\nDelete Aborted, Nothing Changed."},
      {.what = "reset",
       .arguments = {"reset", name},
       .out_has = "User Name: " + name + " Not Found In Yesterday's File"},
  });
}

}  // namespace
}  // namespace kvmaint
