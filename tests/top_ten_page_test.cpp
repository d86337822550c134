// The top-ten page end to end: EXPORT TOP-TEN and IMPORT of top-ten pages with the real binary.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "data/records.h"
#include "entry/entry.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "support/fake_console.h"
#include "support/faulty_file_system.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::Bytes;
using testing::ExpectRun;
using testing::Lines;
using testing::Padded;
using testing::RunBinary;
using testing::RunResult;
using testing::TempFolder;
using testing::WithNotes;

// The list file. The import reports, the operation log and the folder snapshots below all name it
// in this spelling.
const std::string kTtc = "KARVELON.TTC";
const std::string kPage = "EXPORT.TXT";
// Thirty NULs fill the name field's whole width, so Padded adds nothing and the page of a missing
// list is expected to carry the NUL bytes themselves between the brackets, not blanks.
const std::string kNulName(30, '\0');
// A full page line of 78 characters; with the CR LF that Lines adds, a page line takes 80 bytes,
// which the incomplete-page test relies on when it cuts at 22 * 80.
const std::string kDash(78, '-');

// What the page shows of one rank; the defaults are those of a file with no entries.
struct RankTexts {
  std::string name = kNulName;
  std::string score = "0";
};

std::string TopTenPage(const std::vector<RankTexts>& ranks) {
  std::vector<std::string> lines = {
      "KARVELLON TOP-TEN Monthly Champ's EXPORT File",
      kDash,
      "  You May Edit This File With Any ASCII Test Editor To Edit The Top-Ten Champ",
      "  Record's And Then Use the IMPORT Feature To Import The Edited Record Back",
      "  Into The Game's .TTC File. When Editing Records Place Your ASCII Editor In",
      "  OVERTYPE Mode And Edit Each Value Between The [] Brackets. DO NOT Swift",
      "  The Brackets From Their Positions For The IMPORT Feature Expects To See",
      "  The Values In Their Prespective Columns.",
      kDash,
      "| ----------------------- TOP TEN MONTHLY CHAMPIONS ------------------------ |",
      "| RANK ##              FULL NAME                         SCORE               |",
      kDash,
  };
  // Indexed by rank - 1. Each label is seven characters wide with its text set to the right, so
  // the longer "10TH" does not shift the brackets.
  const char* const labels[] = {"    1ST", "    2ND", "    3RD", "    4TH", "    5TH",
                                "    6TH", "    7TH", "    8TH", "    9TH", "   10TH"};
  // A check that lets the function go on, because gtest's ASSERT macros cannot be used in a
  // function that returns a value. Callers with fewer stored entries resize their vector to ten
  // first.
  EXPECT_EQ(ranks.size(), 10u);
  for (size_t i = 0; i < ranks.size(); ++i) {
    // The widths add up to 78: label 7, gap and bracket 8, name 30, gap with brackets 9, score 10,
    // tail 14. The name thus fills columns 16 to 45 and the score columns 55 to 64. Padded fills
    // short texts with blanks, so callers pass a score already cut to ten characters.
    lines.push_back(labels[i] + std::string("       [") + Padded(ranks[i].name, 30) + "]       [" +
                    Padded(ranks[i].score, 10) + "]            |");
  }
  lines.push_back(kDash);
  // The heading and the instructions are written above without their trailing blanks; the page has
  // them, so each line is filled to 78 here.
  for (std::string& line : lines) {
    line = Padded(line, 78);
  }
  return Lines(lines);
}

// The score is passed as stored, a whole number of ten-thousandths: 15000 is the 1.5 of the page.
TopTenEntry Entry(const std::string& name, int64_t score) {
  TopTenEntry entry;
  entry.SetFullName(name);
  entry.SetScore(score);
  return entry;
}

// One rank in both of its forms, kept side by side so that a test can store the entry and expect
// the text. The text drops the zero before the point and any zeros at the end: -2500 reads "-.25"
// and 1234500 reads "123.45".
struct Ranked {
  TopTenEntry entry;
  std::string score_text;  // as the page shows it
};

// Upper-case names and scores whose text fits ten columns: what an unedited page brings back
// unchanged.
const std::vector<Ranked> kTen = {
    {Entry("ALICE CHAMPION", 1500000), "150"},
    {Entry("BOB", 15000), "1.5"},
    {Entry("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0), "0"},
    {Entry("DAVE", -2500), "-.25"},
    {Entry("EVE", 1), ".0001"},
    {Entry("FRANK", 1234500), "123.45"},
    {Entry("GRACE", -10000), "-1"},
    {Entry("HEIDI", 125000), "12.5"},
    {Entry("IVAN", 999999999), "99999.9999"},
    {Entry(" LEADING BLANK", -9999999), "-999.9999"},
};

// The stored half of a list, in rank order, ready for Bytes.
std::vector<TopTenEntry> Entries(const std::vector<Ranked>& ranked) {
  std::vector<TopTenEntry> entries;
  for (const Ranked& r : ranked) {
    entries.push_back(r.entry);
  }
  return entries;
}

// The page half of the same list. The order matches Entries, so index i is the same rank in both.
// Names are taken over as stored, which is why a test with line ends in a name has to replace the
// shown text itself.
std::vector<RankTexts> Texts(const std::vector<Ranked>& ranked) {
  std::vector<RankTexts> texts;
  for (const Ranked& r : ranked) {
    texts.push_back({std::string(r.entry.FullName()), r.score_text});
  }
  return texts;
}

// Ten entries of 38 bytes, 380 in all. Tests cut it at multiples of 38 to get a shorter list, or
// append to it to get a longer one.
std::string StoredTen() {
  return Bytes(Entries(kTen));
}

// Two entries beyond the last rank. No page shows them, so an export must ignore them and an
// import must leave their 76 bytes behind the ten ranks as they were.
const std::string kEleventhAndTwelfth =
    Bytes(std::vector<TopTenEntry>{Entry("ELEVENTH", 11), Entry("TWELFTH", 12)});

// What an export prints when it has nothing to note; WithNotes combines these lines with the notes
// a case expects.
const std::vector<std::string> kExportLines = {
    "",
    "Reading Top-Ten Champion's Data And Exporting To EXPORT.TXT File.",
    "",
    "Record's Written, Now Use Your ASCII Editor To View Or Edit The File.",
};

// What an import tells: `told` is what Y changes, told before the question.
std::vector<std::string> ImportLines(const std::vector<std::string>& told,
                                     const std::vector<std::string>& after_question) {
  // The fixed lines come first, then `told`, then the question, then what follows the key. The
  // order is part of what is tested: a change reported after the question would come too late to
  // decide on.
  std::vector<std::string> lines = {"", "Reading In EXPORT.TXT File.", "",
                                    "EXPORT.TXT File Contains Top-Ten Scores Data.", ""};
  lines.insert(lines.end(), told.begin(), told.end());
  lines.insert(lines.end(), {"", "Update Record With EXPORT File [Y]es / [N]o"});
  lines.insert(lines.end(), after_question.begin(), after_question.end());
  return lines;
}

// The whole report for a page that alters no field. The question is still asked after it, and a Y
// still ends in the usual message of success.
const std::vector<std::string> kUnchanged = {"Nothing Changes In KARVELON.TTC."};
const std::vector<std::string> kUpdated = {"", "Record Has Been Updated."};
const std::string kDeclinedEnd =
    "\r\nUpdate Record With EXPORT File [Y]es / [N]o\r\n\r\nUpdate Aborted, Nothing Changed.\r\n";

TEST(TopTenPage, ExportWritesTheWholePage) {
  // Seven entries, the last one's score too long for its ten columns.
  std::vector<Ranked> seven(kTen.begin(), kTen.begin() + 6);
  // 1234567891 stands for 123456.7891, eleven characters, so the page loses the last digit and
  // shows "123456.789".
  seven.push_back({Entry("PAT", 1234567891), "123456.789"});
  // Ranks past the end of the file show what the buffer held: the last entry read.
  std::vector<RankTexts> seven_shown = Texts(seven);
  // Fills ranks 8 to 10 with copies of rank 7.
  seven_shown.resize(10, seven_shown.back());
  // A partial eighth entry replaces only the bytes it has, here the first 20 of the name.
  const std::string eighth = Bytes(std::vector<TopTenEntry>{Entry("QUENTIN THE EIGHTH", 8)});
  std::vector<RankTexts> partial_shown = Texts(seven);
  // Twenty bytes of the new name followed by the last ten of PAT's name field. The score lies
  // after the name and was not reached, so PAT's stays, and ranks 8, 9 and 10 all show this
  // mixture.
  partial_shown.resize(
      10, {Padded("QUENTIN THE EIGHTH", 30).substr(0, 20) + Padded("PAT", 30).substr(20),
           "123456.789"});
  // Only the ranks the file holds have anything to note; the repeated lines do not.
  const std::vector<std::string> cut_seventh = {
      "7TH SCORE Of The Top-Ten List Holds 123456.7891, Shown Cut As 123456.789; Kept Unless "
      "Changed."};
  std::vector<Ranked> broken = kTen;
  broken[1] = {Entry("BOB\r\nJONES", 15000), "1.5"};
  // CR and LF each become one blank, which keeps the name's length and so the position of the
  // closing bracket.
  std::vector<RankTexts> broken_shown = Texts(broken);
  broken_shown[1].name = "BOB  JONES";
  // The second case also spells the command in mixed case and without the hyphen, so one run
  // covers both the surplus entries and the looser spelling.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::optional<std::string> stored;
    std::vector<RankTexts> shown;
    std::vector<std::string> notes;
  } cases[] = {
      {"ten entries", {"export", "top-ten"}, StoredTen(), Texts(kTen), {}},
      {"twelve entries", {"Export", "TopTen"}, StoredTen() + kEleventhAndTwelfth, Texts(kTen), {}},
      {"seven entries", {"export", "top-ten"}, Bytes(Entries(seven)), seven_shown, cut_seventh},
      {"seven entries and part of an eighth",
       {"export", "top-ten"},
       Bytes(Entries(seven)) + eighth.substr(0, 20),
       partial_shown,
       cut_seventh},
      {"a name with a line end",
       {"export", "top-ten"},
       Bytes(Entries(broken)),
       broken_shown,
       {"2ND FULL NAME Of The Top-Ten List Holds Line End Or Ctrl-Z Bytes, Shown As Blanks; Kept "
        "Unless Changed."}},
      {"no file", {"export", "top-ten"}, std::nullopt, std::vector<RankTexts>(10), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    if (c.stored) {
      folder.Write(kTtc, *c.stored);
    }
    ExpectRun(RunBinary(folder.path(), c.arguments), WithNotes(kExportLines, c.notes));
    // The snapshot is compared as a whole, so a leftover temporary file fails the test as well as
    // a wrong page. The value_or pins down an effect of exporting without a list: an empty
    // KARVELON.TTC exists afterwards.
    const std::map<std::string, std::string> expected = {{kTtc, c.stored.value_or("")},
                                                         {kPage, TopTenPage(c.shown)}};
    EXPECT_EQ(folder.Snapshot(), expected);
  }
}

// An export has to fall back on, or start with, an open that does not need write access; otherwise
// a list on read-only storage could not be exported.
TEST(TopTenPage, ExportReadsATopTenFileThatRefusesWriting) {
  TempFolder folder;
  folder.Write(kTtc, StoredTen());
  testing::FaultyFileSystem::Options options;
  options.read_only = {kTtc};
  // Run inside the test process, because the simulated refusal lives in a file system object that
  // the separate binary could not be given.
  const RunResult result = testing::RunInProcess(folder, {"export", "top-ten"}, {}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(folder.Read(kPage), TopTenPage(Texts(kTen)));
}

TEST(TopTenPage, UnchangedPageImportsByteForByte) {
  // Kept as stored although the page cannot carry them as they are.
  std::vector<TopTenEntry> awkward = Entries(kTen);
  awkward[0] = Entry("lower case", 1234567891);  // "123456.789" on the page
  // The score is -9999999.9999, thirteen characters, and appears as "-9999999.9"; reading that
  // back would lose the last three digits. LF and Ctrl-Z in the name appear as blanks.
  awkward[1] = Entry("LINE\nEND\x1a", -99999999999);
  // The byte lies past the 30-byte name and is set directly, without going through SetScore.
  awkward[2].bytes()[35] = 0x80;  // a score of a large magnitude, cut to ten columns
  const struct {
    const char* what;
    std::string stored;
  } cases[] = {
      {"ten entries", StoredTen()},
      {"twelve entries", StoredTen() + kEleventhAndTwelfth},
      {"values the page cannot carry", Bytes(awkward)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kTtc, c.stored);
    RunBinary(folder.path(), {"export", "top-ten"});
    // Taken after the export, so it holds the page too: the import must leave both the list and
    // the page as they are.
    const auto before = folder.Snapshot();
    ExpectRun(RunBinary(folder.path(), {"import"}, "y"), ImportLines(kUnchanged, kUpdated));
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

TEST(TopTenPage, ImportWritesTheTenRanksFromThePageAlone) {
  const struct {
    RankTexts typed;
    TopTenEntry stored;
  } ranks[] = {
      {{"john smith", "150"}, Entry("JOHN SMITH", 1500000)},
      {{"o'neil", "1.5"}, Entry("O'NEIL", 15000)},
      {{"  mary", "-0.25"}, Entry("  MARY", -2500)},
      {{"Dave", "12.34567"}, Entry("DAVE", 123457)},
      {{"eve", "1E3"}, Entry("EVE", 10000000)},
      {{"frank", ""}, Entry("FRANK", 0)},
      {{"grace", "  +.09375"}, Entry("GRACE", 938)},  // 937.5, half to even
      // 0.00005 times 10000 lies just above one half when the product keeps 64 bits.
      {{"heidi", ".00005"}, Entry("HEIDI", 1)},
      {{"ivan", "-1.5D2"}, Entry("IVAN", -1500000)},
      {{"", "0.03125"}, Entry("", 312)},  // 312.5, half to even
  };
  std::vector<RankTexts> typed;
  std::vector<TopTenEntry> expected;
  for (const auto& rank : ranks) {
    typed.push_back(rank.typed);
    expected.push_back(rank.stored);
  }
  const struct {
    const char* what;
    std::optional<std::string> stored;
    std::string kept;  // entries after the tenth
  } files[] = {
      {"no file", std::nullopt, ""},
      {"seven entries", StoredTen().substr(0, 7 * 38), ""},
      {"twelve entries", StoredTen() + kEleventhAndTwelfth, kEleventhAndTwelfth},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.what);
    TempFolder folder;
    if (file.stored) {
      folder.Write(kTtc, *file.stored);
    }
    folder.Write(kPage, TopTenPage(typed));
    const RunResult result = RunBinary(folder.path(), {"import"}, "Y");
    EXPECT_TRUE(result.out.ends_with("\r\nRecord Has Been Updated.\r\n")) << result.out;
    const std::string written = folder.Read(kTtc);
    ASSERT_EQ(written.size(), 10 * 38 + file.kept.size());
    for (size_t r = 0; r < 10; ++r) {
      SCOPED_TRACE("rank " + std::to_string(r + 1));
      EXPECT_EQ(written.substr(r * 38, 38), Bytes(std::vector<TopTenEntry>{expected[r]}));
    }
    EXPECT_EQ(written.substr(10 * 38), file.kept);
    // The scores of ranks 1 and 3 as the file holds them: 64 bits, little-endian.
    EXPECT_EQ(written.substr(30, 8), std::string("\x60\xE3\x16\0\0\0\0\0", 8));
    EXPECT_EQ(written.substr(2 * 38 + 30, 8), std::string("\x3C\xF6\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  }
}

// Each changed field, or for a short file only what Y writes: all ten ranks.
TEST(TopTenPage, ImportTellsEachChangedFieldBeforeTheQuestion) {
  const struct {
    const char* what;
    size_t ranks_stored;
    std::vector<std::string> told;
  } kCases[] = {
      {"ten ranks",
       10,
       {"2ND FULL NAME Changes From \"BOB\" To \"ROBERT\".", "2ND SCORE Changes From 1.5 To 2."}},
      {"seven ranks", 7, {"KARVELON.TTC Holds 7 Of The 10 Ranks: Y Writes All 10."}},
      {"none", 0, {"KARVELON.TTC Holds 0 Of The 10 Ranks: Y Writes All 10."}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kTtc, StoredTen().substr(0, c.ranks_stored * 38));
    std::vector<RankTexts> texts = Texts(kTen);
    texts[1] = {"robert", "2"};
    folder.Write(kPage, TopTenPage(texts));
    const auto before = folder.Snapshot();
    ExpectRun(RunBinary(folder.path(), {"import"}, "n"),
              ImportLines(c.told, {"", "Update Aborted, Nothing Changed."}));
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

TEST(TopTenPage, ImportRefusesScoresOutOfRangeBeforeTheQuestion) {
  const struct {
    const char* what;
    std::optional<std::string> stored;
    std::vector<std::pair<size_t, std::string>> typed;  // rank - 1, score text
    std::vector<std::string> refusals;
  } cases[] = {
      {"score of 1E300",
       StoredTen(),
       {{2, "1E300"}},
       {"Page Line 15: \"1E300\" Is Out Of Range For Its Field."}},
      {"one line per field; no file made",
       std::nullopt,
       {{9, "-1E19"}, {0, "9E308"}},
       {"Page Line 13: \"9E308\" Is Out Of Range For Its Field.",
        "Page Line 22: \"-1E19\" Is Out Of Range For Its Field."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    if (c.stored) {
      folder.Write(kTtc, *c.stored);
    }
    std::vector<RankTexts> texts = Texts(kTen);
    for (const auto& [rank, score] : c.typed) {
      texts[rank].score = score;
    }
    folder.Write(kPage, TopTenPage(texts));
    const auto before = folder.Snapshot();
    std::vector<std::string> lines = {"", "Reading In EXPORT.TXT File.", ""};
    lines.insert(lines.end(), c.refusals.begin(), c.refusals.end());
    lines.insert(lines.end(), {"", "Update Aborted, Nothing Changed."});
    // No key is supplied and no question is expected: a score that cannot be stored ends the
    // import before there is anything to confirm.
    ExpectRun(RunBinary(folder.path(), {"import"}), lines);
    // In the case without a list this also proves that the refused import did not create one.
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

TEST(TopTenPage, ImportOfAnIncompletePageWritesNothing) {
  TempFolder folder;
  folder.Write(kTtc, StoredTen());
  // Drops just the closing rule. All ten ranks are still there, yet the page is refused, since a
  // missing end may mean that an editor or a copy lost part of the file.
  folder.Write(kPage, TopTenPage(Texts(kTen)).substr(0, 22 * 80));
  const auto before = folder.Snapshot();
  ExpectRun(RunBinary(folder.path(), {"import"}),
            {"", "Reading In EXPORT.TXT File.", "",
             "EXPORT.TXT File Is Incomplete: 22 Of The 23 Lines Of A Top-Ten Page Found, "
             "Aborting."});
  EXPECT_EQ(folder.Snapshot(), before);
}

TEST(TopTenPage, AnswerNChangesNothing) {
  // A whole second, which every system stores as it is given (Windows' C library sets whole
  // seconds only).
  const std::filesystem::file_time_type long_ago = std::chrono::floor<std::chrono::seconds>(
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  std::vector<RankTexts> out_of_range = Texts(kTen);
  out_of_range[4].score = "1E300";
  const struct {
    const char* what;
    std::optional<std::string> stored;
    std::vector<RankTexts> page;
    const char* keys;
  } cases[] = {
      {"top-ten file present", StoredTen(), Texts(kTen), "xn"},
      // The file is opened for writing only after a Y.
      {"no top-ten file", std::nullopt, Texts(kTen), "xn"},
      // Refused before the question, which reads no key.
      {"score out of range", StoredTen(), out_of_range, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    if (c.stored) {
      folder.Write(kTtc, *c.stored);
      std::filesystem::last_write_time(folder.PathOf(kTtc), long_ago);
    }
    folder.Write(kPage, TopTenPage(c.page));
    const auto before = folder.Snapshot();
    const RunResult result = RunBinary(folder.path(), {"import"}, c.keys);
    EXPECT_TRUE(result.out.ends_with("\r\nUpdate Aborted, Nothing Changed.\r\n")) << result.out;
    EXPECT_EQ(folder.Snapshot(), before);
    if (c.stored) {
      EXPECT_EQ(std::filesystem::last_write_time(folder.PathOf(kTtc)), long_ago);
    }
  }
}

// RunKvmaint takes an editor, but the commands run here do not need one. This one throws when
// called, so that a run which turns to it does not start a real program.
class NoEditor : public Editor {
 public:
  void Edit(const std::string&) override { throw Failure("no editor in this test"); }
};

// The opens, reads, writes, flushes, closes and renames of a run on the named files, in order.
std::vector<std::string> DataOperations(const TempFolder& folder,
                                        const std::vector<std::string>& arguments,
                                        const std::string& keys,
                                        const std::vector<std::string>& names) {
  // Built with default options and wrapped around the real file system: it is used here for its
  // log, not for faults.
  testing::FaultyFileSystem fs(MakeRealFileSystem(folder.path()), {});
  testing::FakeConsole console(keys);
  NoEditor editor;
  EXPECT_EQ(RunKvmaint(arguments, fs, console, editor), 0);
  // Logged operations with other verbs are dropped, so the expected lists need not mention them.
  const std::vector<std::string> verbs = {"open",  "create", "read",  "write",
                                          "flush", "close",  "rename"};
  // The temporary page file's name differs from run to run.
  const std::regex temporary("[A-Z0-9]{8}\\.~TX");
  std::vector<std::string> operations;
  for (const std::string& logged : fs.log()) {
    const std::string operation = std::regex_replace(logged, temporary, "*.~TX");
    // A log line is a verb, a blank and a name, and the name may hold blanks itself, as in
    // "EXPORT.TXT (temporary file *.~TX)". The rest of the line is therefore the name, except for
    // a rename, which counts under its last word, the new name.
    const size_t verb_end = operation.find(' ');
    const std::string verb = operation.substr(0, verb_end);
    const std::string name = verb == "rename" ? operation.substr(operation.rfind(' ') + 1)
                                              : operation.substr(verb_end + 1);
    if (std::ranges::count(verbs, verb) != 0 && std::ranges::count(names, name) != 0) {
      operations.push_back(operation);
    }
  }
  return operations;
}

TEST(TopTenPage, FileOperationsComeInTheirOrder) {
  // The export starts the page file before it reads a rank and writes each rank's line as soon
  // as it is read; the import looks at the list before the question without opening it for
  // writing, and after a Y looks again and puts the ten entries out in one write, so that a
  // failure leaves the old list or the new one, never a mix of ranks.
  // Failures on the temporary page file name the page it is to become.
  const std::string page_file = "EXPORT.TXT (temporary file *.~TX)";
  std::vector<std::string> export_order = {"open KARVELON.TTC", "create " + page_file};
  // The twelve fixed lines go out one write each before the first read, then a read and a write
  // alternate for each rank, and one more write makes the closing rule.
  export_order.insert(export_order.end(), 12, "write " + page_file);
  for (int rank = 1; rank <= 10; ++rank) {
    export_order.insert(export_order.end(), {"read KARVELON.TTC", "write " + page_file});
  }
  export_order.push_back("write " + page_file);
  TempFolder folder;
  folder.Write(kTtc, StoredTen());
  // The page's final name is in the list as well, because the rename is filed under it.
  const std::vector<std::string> exported =
      DataOperations(folder, {"export", "top-ten"}, {}, {kTtc, page_file, kPage});
  // Guards the iterator arithmetic below, which would run past the end of a shorter list.
  ASSERT_GE(exported.size(), export_order.size());
  EXPECT_EQ(std::vector(exported.begin(), exported.begin() + std::ssize(export_order)),
            export_order);
  // What comes between the last line and the rename is left open; the rename itself has to be
  // last, so that the page appears under its final name once it is finished.
  EXPECT_EQ(exported.back(), "rename *.~TX to EXPORT.TXT");
  // Works on the page the export above left in the folder. The first open, read and close are the
  // look before the question; the second open follows the Y and reads again before the single
  // write.
  EXPECT_EQ(
      DataOperations(folder, {"import"}, "y", {kTtc}),
      (std::vector<std::string>{"open KARVELON.TTC", "read KARVELON.TTC", "close KARVELON.TTC",
                                "open KARVELON.TTC", "read KARVELON.TTC", "write KARVELON.TTC",
                                "flush KARVELON.TTC", "close KARVELON.TTC"}));
}

}  // namespace
}  // namespace kvmaint
