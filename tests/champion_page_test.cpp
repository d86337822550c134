// The champion page end to end: EXPORT CHAMPION and IMPORT of champion pages with the real binary.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/records.h"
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

// Builds the champion page and the champion record side by side from one set of sample values, so
// that what a run leaves can be compared byte for byte without parsing either format. Champions
// holds the values; Record and Stored turn them into the bytes of KARVELON.CHP, Texts and
// ChampionPage into the text of EXPORT.TXT. The tests put these files into a fresh folder, run an
// export or an import there, and compare the output and the files afterwards. Where an import
// should store something, the page and the expected record are edited separately and must agree.
const std::string kChp = "KARVELON.CHP";
const std::string kPage = "EXPORT.TXT";
// Thirty zero bytes, given by length because a plain literal would end at its first NUL. Zero
// bytes are not blanks: a name missing from the file reaches the page as NULs, and the expected
// page must hold the same.
const std::string kNulName(30, '\0');
const std::string kDash(78, '-');

// Puts the text into the bracket whose first inner column is `column` (1-based).
void Fill(std::string& line, int column, size_t width, const std::string& text) {
  // Column 31 gives index 30, so the opening bracket is looked for at 29 and, with a width of 10,
  // the closing one at 40. A template whose brackets have moved fails here and not in a long page
  // comparison. ASSERT_EQ leaves only this function: the caller goes on with the line unfilled,
  // and the test is already marked as failed.
  const auto at = static_cast<size_t>(column - 1);
  ASSERT_EQ(line.at(at - 1), '[') << line;
  ASSERT_EQ(line.at(at + width), ']') << line;
  line.replace(at, width, Padded(text, width));
}

// What the page shows of one day's champion.
struct DayTexts {
  std::string number = "0";
  std::string name = kNulName;
  std::string score = "0";
};

// What the page shows in its brackets; the defaults are those of a champion file with no data.
struct ChampionTexts {
  // A test can set one text and leave the others, and ChampionPage({}) is the page expected for an
  // empty or a missing champion file.
  std::string all_time_name = kNulName;
  std::string all_time_score = "0";
  std::string last_month_name = kNulName;
  std::string last_month_score = "0";
  std::vector<DayTexts> days = std::vector<DayTexts>(31);  // day d at d - 1
};

std::string ChampionPage(const ChampionTexts& texts) {
  // Compared with the exported file byte for byte, so the spelling and the spacing must stay as
  // they are, odd words included.
  std::vector<std::string> lines = {
      "KARVELLON MONTHLY CHAMPION & DAILY CHAMPION'S EXPORT File",
      kDash,
      "  You May Edit This File With Any ASCII Test Editor To Edit The Champsions",
      "  Record And Then Use the IMPORT Feature To Import The Edited Record Back",
      "  Into The Game's .CHP File. When Editing Records Place Your ASCII Editor In",
      "  OVERTYPE Mode And Edit Each Value Between The [] Brackets. DO NOT Swift",
      "  The Brackets From Their Positions For The IMPORT Feature Expects To See",
      "  The Values In Their Prespective Columns.",
      kDash,
      "ALL-TIME CHAMPION NAME     | [                              ]                |",
      "ALL-TIME CHAMPION SCORE    | [          ]                                    |",
      "LAST MONTHS CHAMPION NAME  | [                              ]                |",
      "LAST MONTHS CHAMPION SCORE | [          ]                                    |",
      kDash,
      "|   DAILY   |  RECORD  |         DAILY CHAMPIONS            |   CHAMPIONS    |",
      "| CHAMPIONS |  NUMBER  |            FULL NAME               |     SCORE      |",
      kDash,
  };
  // The indexes count from 0 and the columns from 1. A line added above these four shifts the
  // indexes here, and the line numbers that the import tests expect.
  Fill(lines[9], 31, 30, texts.all_time_name);
  Fill(lines[10], 31, 10, texts.all_time_score);
  Fill(lines[11], 31, 30, texts.last_month_name);
  Fill(lines[12], 31, 10, texts.last_month_score);
  for (int day = 1; day <= 31; ++day) {
    std::string row =
        "DAY  01     |  [    ]  |  [                              ]  |  [          ]  |";
    // Overwrites the two digits of the template's "01": day 17 puts '1' at index 5 and '7' at
    // index 6.
    row[5] = static_cast<char>('0' + day / 10);
    row[6] = static_cast<char>('0' + day % 10);
    const DayTexts& shown = texts.days[static_cast<size_t>(day - 1)];
    // Four columns for the record number, which is fewer than an int16_t can need (-32768 takes
    // six); the ten for a score hold every value.
    Fill(row, 17, 4, shown.number);
    Fill(row, 28, 30, shown.name);
    Fill(row, 65, 10, shown.score);
    lines.push_back(row);
  }
  lines.push_back(kDash);
  for (std::string& line : lines) {
    // The heading lines are shorter than the rules and rows. With each line at 78 columns and its
    // CR LF, a line takes 80 bytes, which the test of an incomplete page counts on.
    line = Padded(line, 78);
  }
  return Lines(lines);
}

// One day's values as the record stores them; DayTexts is the same day as the page shows it.
struct DayChampion {
  int16_t number;
  std::string name;
  int16_t score;
};

struct Champions {
  std::string all_time_name;
  int16_t all_time_score;
  std::string last_month_name;
  int16_t last_month_score;
  std::vector<DayChampion> days;  // day d at d - 1
};

// Upper-case names and record numbers of at most four characters: what an unedited page
// brings back unchanged.
Champions FullChampions() {
  // Tests take these as the old values in "Changes From" lines, so a new formula or name here
  // changes the expected texts there too.
  Champions champions{"GRAND MASTER", 250, "JOHN SMITH", -7, {}};
  for (int day = 1; day <= 31; ++day) {
    // Scores run from -2000 to 1999, so both signs occur: day 5 gives 5285 % 4000 - 2000 = -715.
    // Record numbers end at 31 * 321 = 9951, still four characters.
    champions.days.push_back({static_cast<int16_t>(day * 321), "PLAYER " + std::to_string(day),
                              static_cast<int16_t>(day * 1057 % 4000 - 2000)});
  }
  champions.days[0].name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";  // all 30 columns
  // Days 2 to 4 replace the computed values with edge cases: zeros under a name that starts with a
  // blank, a tab inside a name, a negative number that just fills four columns, and both ends of
  // the int16_t range as scores.
  champions.days[1] = {0, " LEADING BLANK", 0};
  champions.days[2] = {-999, "TAB\tINSIDE", 32767};
  champions.days[3] = {9999, "O'NEIL-SMYTHE JR.", -32768};
  return champions;
}

// Sets days 1 to 31 only. The record has a day 0 as well, which the page does not show; it is left
// as a new ChampionRecord has it unless WithHiddenBytes fills it.
ChampionRecord Record(const Champions& champions) {
  ChampionRecord record;
  record.SetAllTimeChampionName(champions.all_time_name);
  record.SetAllTimeChampionScore(champions.all_time_score);
  record.SetLastMonthChampionName(champions.last_month_name);
  record.SetLastMonthChampionScore(champions.last_month_score);
  for (int day = 1; day <= 31; ++day) {
    const DayChampion& champion = champions.days[static_cast<size_t>(day - 1)];
    record.SetDailyChampionRecordNumber(day, champion.number);
    record.SetDailyChampionName(day, champion.name);
    record.SetDailyChampionScore(day, champion.score);
  }
  return record;
}

// The bytes no page line carries: ReservedHead (0..1), ReservedTail (1154..1163) and day 0.
ChampionRecord WithHiddenBytes(ChampionRecord record) {
  // Recognisable values, so that an import which cleared or rebuilt these bytes, and did not keep
  // them, shows up when whole files are compared. The record is taken by value; the caller's own
  // stays as it was.
  record.bytes()[0] = 0xA5;
  record.bytes()[1] = 0x5A;
  for (size_t i = 1154; i < 1164; ++i) {
    // Ten different values, 0xF0 at 1154 up to 0xF9 at 1163, so that a shift by one byte shows as
    // well.
    record.bytes()[i] = static_cast<uint8_t>(0xF0 + i - 1154);
  }
  record.SetDailyChampionRecordNumber(0, 4321);
  record.SetDailyChampionName(0, "DAY ZERO");
  record.SetDailyChampionScore(0, -1234);
  return record;
}

// Record numbers come out whole here, even those too wide for the page. A test that uses such a
// number must put the cut text in itself, as the export test does with "1234".
ChampionTexts Texts(const Champions& champions) {
  ChampionTexts texts;
  texts.all_time_name = Padded(champions.all_time_name, 30);
  texts.all_time_score = std::to_string(champions.all_time_score);
  texts.last_month_name = Padded(champions.last_month_name, 30);
  texts.last_month_score = std::to_string(champions.last_month_score);
  for (size_t i = 0; i < 31; ++i) {
    const DayChampion& champion = champions.days[i];
    texts.days[i] = {std::to_string(champion.number), Padded(champion.name, 30),
                     std::to_string(champion.score)};
  }
  return texts;
}

std::string Stored(const ChampionRecord& record) {
  return Bytes(std::vector<ChampionRecord>{record});
}

std::string StoredFull() {
  return Stored(WithHiddenBytes(Record(FullChampions())));
}

const std::vector<std::string> kExportLines = {
    "", "Reading Monthly Champion Data.",
    "", "Writing Monthly Champion Information To EXPORT.TXT File.",
    "", "Record Written, Now Use Your ASCII Editor To View Or Edit The File.",
};

// What an import tells: `told` is what Y changes, told before the question.
std::vector<std::string> ImportLines(const std::vector<std::string>& told,
                                     const std::vector<std::string>& after_question) {
  std::vector<std::string> lines = {"", "Reading In EXPORT.TXT File.", "",
                                    "EXPORT.TXT File Contains Monthly Champion Data.", ""};
  lines.insert(lines.end(), told.begin(), told.end());
  lines.insert(lines.end(), {"", "Update Record With EXPORT File [Y]es / [N]o"});
  lines.insert(lines.end(), after_question.begin(), after_question.end());
  return lines;
}

// Y is still asked for and still answered with kUpdated when nothing differs; this line is what
// tells the user that the file stays the same.
const std::vector<std::string> kUnchanged = {"Nothing Changes In KARVELON.CHP."};
const std::vector<std::string> kUpdated = {"", "Record Has Been Updated."};

TEST(ChampionPage, ExportWritesTheWholePage) {
  // A file of 100 bytes reaches into the record number of day 16; the rest stays zero.
  ChampionTexts first_100_bytes = Texts(FullChampions());
  // The names and scores of the days lie beyond byte 100. Index 15 is day 16, whose number 5136 is
  // still expected; from index 16, day 17, the numbers are 0.
  for (size_t i = 0; i < 31; ++i) {
    first_100_bytes.days[i].name = kNulName;
    first_100_bytes.days[i].score = "0";
    if (i >= 16) {
      first_100_bytes.days[i].number = "0";
    }
  }
  // A record number keeps the first four characters of its text.
  Champions wide = FullChampions();
  // The minus sign counts as one of the four characters, so -1000 is shown as -100 and not as
  // -1000 without its sign.
  wide.days[0].number = 12345;
  wide.days[1].number = -1000;
  ChampionTexts wide_shown = Texts(wide);
  wide_shown.days[0].number = "1234";
  wide_shown.days[1].number = "-100";
  // Line ends and Ctrl-Z in a name would break the page's lines: blanks, and a note.
  Champions broken = FullChampions();
  // Each such byte becomes one blank, so the text keeps its length. The line feed leaves a blank
  // between two words; the CR and Ctrl-Z after ANNA fall together with the padding.
  broken.last_month_name = "JOHN\nSMITH";
  broken.days[9].name = "ANNA\r\x1a";
  ChampionTexts broken_shown = Texts(broken);
  broken_shown.last_month_name = Padded("JOHN SMITH", 30);
  broken_shown.days[9].name = Padded("ANNA", 30);
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::optional<std::string> stored;
    std::string page;
    std::vector<std::string> notes;
  } cases[] = {
      {"full file", {"export", "champion"}, StoredFull(), ChampionPage(Texts(FullChampions())), {}},
      {"longer than one record",
       {"EXPORT", "CHAMP"},
       StoredFull() + "bytes past the record",
       ChampionPage(Texts(FullChampions())),
       {}},
      {"100-byte file",
       {"export", "champion"},
       StoredFull().substr(0, 100),
       ChampionPage(first_100_bytes),
       {}},
      {"record numbers too wide",
       {"export", "champion"},
       Stored(Record(wide)),
       ChampionPage(wide_shown),
       {"DAY 01 RECORD NUMBER Of The Champion Record Holds 12345, Shown Cut As 1234; Kept Unless "
        "Changed.",
        "DAY 02 RECORD NUMBER Of The Champion Record Holds -1000, Shown Cut As -100; Kept Unless "
        "Changed."}},
      {"line ends in names",
       {"export", "champion"},
       Stored(Record(broken)),
       ChampionPage(broken_shown),
       {"LAST MONTHS CHAMPION NAME Of The Champion Record Holds Line End Or Ctrl-Z Bytes, Shown "
        "As Blanks; Kept Unless Changed.",
        "DAY 10 FULL NAME Of The Champion Record Holds Line End Or Ctrl-Z Bytes, Shown As "
        "Blanks; Kept Unless Changed."}},
      {"empty file", {"export", "champion"}, "", ChampionPage({}), {}},
      {"missing file", {"export", "champion"}, std::nullopt, ChampionPage({}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    if (c.stored) {
      folder.Write(kChp, *c.stored);
    }
    ExpectRun(RunBinary(folder.path(), c.arguments), WithNotes(kExportLines, c.notes));
    // When there was no champion file, an empty one is expected after the export. The map also
    // says that the folder ends with just these two files, so a lock file or a temporary file left
    // behind fails the case.
    const std::map<std::string, std::string> expected = {{kChp, c.stored.value_or("")},
                                                         {kPage, c.page}};
    EXPECT_EQ(folder.Snapshot(), expected);
  }
}

// Runs in process, because the refusal comes from options given to a FaultyFileSystem. The export
// only reads the champion file, so it must end with status 0, the whole page and nothing on
// standard error.
TEST(ChampionPage, ExportReadsAChampionFileThatRefusesWriting) {
  TempFolder folder;
  folder.Write(kChp, StoredFull());
  testing::FaultyFileSystem::Options options;
  options.read_only = {kChp};
  const RunResult result = testing::RunInProcess(folder, {"export", "champion"}, {}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(folder.Read(kPage), ChampionPage(Texts(FullChampions())));
}

// Erasing the CR leaves the LF at the same index, so the search can go on from there: "A\r\nB"
// becomes "A\nB" and the next find starts at the LF.
std::string WithLineFeeds(std::string page) {
  for (size_t at = page.find("\r\n"); at != std::string::npos; at = page.find("\r\n", at)) {
    page.erase(at, 1);
  }
  return page;
}

TEST(ChampionPage, UnchangedPageImportsByteForByte) {
  // Kept as stored although the page cannot carry them as they are: lower case, line ends,
  // record numbers wider than their four columns.
  Champions awkward = FullChampions();
  // The exported page shows cut or altered forms of these values, such as 1234 for 12345 and -327
  // for -32768. An import that stored the page's text as it stands would damage the record
  // although nobody had edited it.
  awkward.all_time_name = "grand master";
  awkward.last_month_name = "JOHN\r\nSMITH\x1a";
  awkward.days[0].number = 12345;
  awkward.days[1].number = -32768;
  const struct {
    const char* what;
    std::string stored;
    std::string (*edit)(std::string page);
  } cases[] = {
      {"one full record", StoredFull(), [](std::string page) { return page; }},
      {"values the page cannot carry", Stored(WithHiddenBytes(Record(awkward))),
       [](std::string page) { return page; }},
      {"bytes past the record", StoredFull() + "not the game's record",
       [](std::string page) { return page; }},
      {"page saved with line feeds", StoredFull(), WithLineFeeds},
      {"last line without its line end", StoredFull(),
       [](std::string page) { return page.substr(0, page.size() - 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kChp, c.stored);
    RunBinary(folder.path(), {"export", "champion"});
    folder.Write(kPage, c.edit(folder.Read(kPage)));
    // Taken after the edit, so the import must leave the edited page alone too, not only the
    // champion file.
    const auto before = folder.Snapshot();
    ExpectRun(RunBinary(folder.path(), {"import"}, "y"), ImportLines(kUnchanged, kUpdated));
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

// The page is built here and not exported first, so a fault in the export cannot hide one in the
// import. Numbers are rounded to the nearest whole one, with halves going to the even neighbour:
// 12.5 gives 12, -13.5 gives -14, 12.7 gives 13. A blank score and one of letters both count as 0.
TEST(ChampionPage, ImportStoresWhatWasTyped) {
  const struct {
    const char* what;
    void (*type)(ChampionTexts& page);
    void (*expect)(ChampionRecord& record);
    std::vector<std::string> told;
  } cases[] = {
      {"lower-case name, the same once upper-cased",
       [](ChampionTexts& t) { t.all_time_name = "grand master"; }, [](ChampionRecord&) {},
       kUnchanged},
      {"short name with a leading blank",
       [](ChampionTexts& t) { t.days[6].name = "  mary x"; },
       [](ChampionRecord& r) { r.SetDailyChampionName(7, "  MARY X"); },
       {"DAY 07 FULL NAME Changes From \"PLAYER 7\" To \"  MARY X\"."}},
      {"name of NUL bytes",
       [](ChampionTexts& t) { t.last_month_name = kNulName; },
       [](ChampionRecord& r) { r.SetLastMonthChampionName(kNulName); },
       {"LAST MONTHS CHAMPION NAME Changes From \"JOHN SMITH\" To \"\"."}},
      {"score after blanks",
       [](ChampionTexts& t) { t.last_month_score = "   250"; },
       [](ChampionRecord& r) { r.SetLastMonthChampionScore(250); },
       {"LAST MONTHS CHAMPION SCORE Changes From -7 To 250."}},
      {"half to even, down",
       [](ChampionTexts& t) { t.all_time_score = "12.5"; },
       [](ChampionRecord& r) { r.SetAllTimeChampionScore(12); },
       {"ALL-TIME CHAMPION SCORE Changes From 250 To 12."}},
      {"half to even, up",
       [](ChampionTexts& t) { t.days[4].score = "-13.5"; },
       [](ChampionRecord& r) { r.SetDailyChampionScore(5, -14); },
       {"DAY 05 SCORE Changes From -715 To -14."}},
      {"lowest value",
       [](ChampionTexts& t) { t.days[5].score = "-32768.5"; },
       [](ChampionRecord& r) { r.SetDailyChampionScore(6, -32768); },
       {"DAY 06 SCORE Changes From 342 To -32768."}},
      {"exponent",
       [](ChampionTexts& t) { t.days[7].score = "1E3"; },
       [](ChampionRecord& r) { r.SetDailyChampionScore(8, 1000); },
       {"DAY 08 SCORE Changes From -1544 To 1000."}},
      {"blank score, one line per field in page order",
       [](ChampionTexts& t) {
         // Set in another order than the page has; the expected lines still go down the page, from
         // name to record number to score.
         t.days[8].score = "";
         t.days[8].number = "77";
         t.all_time_name = "NEW MASTER";
       },
       [](ChampionRecord& r) {
         r.SetDailyChampionScore(9, 0);
         r.SetDailyChampionRecordNumber(9, 77);
         r.SetAllTimeChampionName("NEW MASTER");
       },
       {"ALL-TIME CHAMPION NAME Changes From \"GRAND MASTER\" To \"NEW MASTER\".",
        "DAY 09 RECORD NUMBER Changes From 2889 To 77.", "DAY 09 SCORE Changes From -487 To 0."}},
      {"letters",
       [](ChampionTexts& t) { t.days[9].score = "lots"; },
       [](ChampionRecord& r) { r.SetDailyChampionScore(10, 0); },
       {"DAY 10 SCORE Changes From 570 To 0."}},
      {"record number rounded",
       [](ChampionTexts& t) { t.days[30].number = "12.7"; },
       [](ChampionRecord& r) { r.SetDailyChampionRecordNumber(31, 13); },
       {"DAY 31 RECORD NUMBER Changes From 9951 To 13."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kChp, StoredFull());
    ChampionTexts texts = Texts(FullChampions());
    c.type(texts);
    folder.Write(kPage, ChampionPage(texts));
    ExpectRun(RunBinary(folder.path(), {"import"}, "Y"), ImportLines(c.told, kUpdated));
    // Starts from the hidden bytes as well, so the comparison below covers what must survive the
    // import besides the field that was typed.
    ChampionRecord expected = WithHiddenBytes(Record(FullChampions()));
    c.expect(expected);
    EXPECT_EQ(folder.Read(kChp), Stored(expected));
  }
}

TEST(ChampionPage, ImportIntoAMissingFileWritesAWholeRecord) {
  TempFolder folder;
  folder.Write(kPage, ChampionPage(Texts(FullChampions())));
  const RunResult result = RunBinary(folder.path(), {"import"}, "y");
  // What Y writes is all that is told of the file.
  EXPECT_NE(result.out.find("\r\n\r\nKARVELON.CHP Does Not Hold A Whole Record Yet: Y Writes "
                            "One.\r\n\r\nUpdate Record With EXPORT File [Y]es / [N]o\r\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(result.out.ends_with("\r\nRecord Has Been Updated.\r\n"));
  // There were no old bytes to keep, so the expected record is the one without WithHiddenBytes.
  EXPECT_EQ(folder.Read(kChp), Stored(Record(FullChampions())));
}

TEST(ChampionPage, ImportRefusesNumbersOutOfRangeBeforeTheQuestion) {
  const struct {
    const char* what;
    void (*type)(ChampionTexts& page);
    std::vector<std::string> refusals;
  } cases[] = {
      {"score of 99999",
       [](ChampionTexts& t) { t.all_time_score = "99999"; },
       {"Page Line 11: \"99999\" Is Out Of Range For Its Field."}},
      {"one line per field, in page order",
       [](ChampionTexts& t) {
         t.days[30].number = "1E9";
         t.last_month_score = "-40000";
         // Rounds to the even 32768, one above the highest int16_t, and is refused; -32768.5
         // rounds to -32768 and is accepted in the test above.
         t.days[0].score = "32767.5";
       },
       {"Page Line 13: \"-40000\" Is Out Of Range For Its Field.",
        "Page Line 18: \"32767.5\" Is Out Of Range For Its Field.",
        "Page Line 48: \"1E9\" Is Out Of Range For Its Field."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kChp, StoredFull());
    ChampionTexts texts = Texts(FullChampions());
    c.type(texts);
    folder.Write(kPage, ChampionPage(texts));
    const auto before = folder.Snapshot();
    std::vector<std::string> lines = {"", "Reading In EXPORT.TXT File.", ""};
    lines.insert(lines.end(), c.refusals.begin(), c.refusals.end());
    lines.insert(lines.end(), {"", "Update Aborted, Nothing Changed."});
    // No key is supplied and no question is expected: the refusal ends the run before it would
    // ask.
    ExpectRun(RunBinary(folder.path(), {"import"}), lines);
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

TEST(ChampionPage, ImportOfAnIncompletePageWritesNothing) {
  TempFolder folder;
  folder.Write(kChp, StoredFull());
  const std::string page = ChampionPage({});
  // Keeps the first 48 lines of 80 bytes, so only the closing rule is missing and every value is
  // still there. The page is one without data: had it been imported, it would have wiped the full
  // record, which the snapshot would show.
  folder.Write(kPage, page.substr(0, 48 * 80));
  const auto before = folder.Snapshot();
  ExpectRun(RunBinary(folder.path(), {"import"}),
            {"", "Reading In EXPORT.TXT File.", "",
             "EXPORT.TXT File Is Incomplete: 48 Of The 49 Lines Of A Champion Page Found, "
             "Aborting."});
  EXPECT_EQ(folder.Snapshot(), before);
}

TEST(ChampionPage, AnswerNChangesNothing) {
  // A whole second, which every system stores as it is given (Windows' C library sets whole
  // seconds only).
  const std::filesystem::file_time_type long_ago = std::chrono::floor<std::chrono::seconds>(
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  const struct {
    const char* what;
    std::optional<std::string> stored;
  } cases[] = {
      {"champion file present", StoredFull()},
      // Before the question the file is only looked at, never created.
      {"no champion file", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    if (c.stored) {
      folder.Write(kChp, *c.stored);
      // A file rewritten with the same bytes would pass the snapshot, but its time would no longer
      // be two days old.
      std::filesystem::last_write_time(folder.PathOf(kChp), long_ago);
    }
    folder.Write(kPage, ChampionPage(Texts(FullChampions())));
    const auto expected = folder.Snapshot();
    // The x is neither yes nor no and must be passed over without an answer; the n then declines.
    const RunResult result = RunBinary(folder.path(), {"import"}, "xn");
    EXPECT_TRUE(
        result.out.ends_with("\r\nUpdate Record With EXPORT File [Y]es / [N]o\r\n"
                             "\r\nUpdate Aborted, Nothing Changed.\r\n"))
        << result.out;
    EXPECT_EQ(folder.Snapshot(), expected);
    if (c.stored) {
      EXPECT_EQ(std::filesystem::last_write_time(folder.PathOf(kChp)), long_ago);
    }
  }
}

}  // namespace
}  // namespace kvmaint
