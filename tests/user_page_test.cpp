/*
 * Runs the export and import commands against a temporary folder and compares the console text,
 * the EXPORT.TXT page and the user file with expected bytes. Fixture supplies a record with
 * awkward values, and ExpectedPage turns its shown values into kFixturePage, which the import
 * tests edit through EditedPage and WithField or through PageLines and Joined. Offsets throughout
 * rest on one geometry: 53 lines of 78 columns plus a two-byte line end, so 80 bytes a line, and
 * 308 bytes a record. Imports over the same player are checked against Fixture, whose hidden
 * values survive, and imports over another record against FixtureAsImported. Tests create their
 * own folders and share no files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "data/data_files.h"
#include "support/run.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::Bytes;
using testing::Lines;
using testing::MakeUser;
using testing::Padded;
using testing::RunBinary;
using testing::RunResult;
using testing::TempFolder;

// Fills a line with blanks to the page's 78 columns. The text must not be longer than that,
// because the subtraction is unsigned.
std::string Pad(std::string text) {
  return text + std::string(78 - text.size(), ' ');
}

// Builds one 78-column day row, with the values starting at columns 19, 34, 51 and 66. Tests that
// edit day rows address fields by these columns, so a change to the format string has to be
// carried into their numbers.
std::string DayRow(int day, const char* played, const char* allowed, const char* flag,
                   const char* score) {
  char row[100];
  // The widths in the format pad a short value but do not cut a long one. Callers pass values
  // already cut to two, two, one and seven characters, or the brackets after them would move.
  std::snprintf(
      row, sizeof row,
      "DAY %02d     |-----[%-2s]-----|-----[%-2s]-----|-------[%s]-------|----[%-7s]----|", day,
      played, allowed, flag, score);
  return row;
}

// The page as an operator sees it, written out from the layout, with the record's values.
std::string ExpectedPage(const std::string& record_number, const std::string& name30,
                         const std::vector<std::string>& head_values,
                         const std::vector<std::string>& day_rows) {
  const std::string dash(78, '-');
  std::vector<std::string> lines = {
      Pad("KARVELLON USER EXPORT File"),
      dash,
      Pad("  You May Edit This File With Any ASCII Test Editor To Edit This Users Game"),
      Pad("  Record And Then Use the IMPORT Feature To Import The Edited Record Back"),
      Pad("  Into The Game's .DAT File. When Editing Records Place Your ASCII Editor In"),
      Pad("  OVERTYPE Mode And Edit Each Value Between The [] Brackets. DO NOT Swift"),
      Pad("  The Brackets From Their Positions For The IMPORT Feature Expects To See"),
      Pad("  The Values In Their Prespective Columns."),
      dash,
      "RECORD NUMBER              |---[" + record_number +
          "-----------------------------------------|",
      "FULL NAME                  |---[" + name30 + "]--------------|",
      "MONTHLY WINS               |---[" + head_values[0] +
          "]- Must Edit This Along With Daily's -|",
      "MONTHLY LOSSES             |---[" + head_values[1] +
          "]- Must Edit This Along With Daily's -|",
      "DAY'S PLAYED               |---[" + head_values[2] +
          "]---------------------------------------|",
      "LAST PLAY DATE             |---[" + head_values[3] + "]--- Format MM-DD-YYYY ------------|",
      "EXTRA DAYS PLAYED TODAY    |---[" + head_values[4] +
          "]------------------------------------------|",
      "WINS FOR MONTH             |---[" + head_values[5] +
          "]------------------------------------------|",
      dash,
      "|   DAY    |    HANDS     |     HANDS    |  PLAYED TODAY   |      DAILY      |",
      "| NUMBER   |    PLAYED    |    ALLOWED   | [T]rue [F]alse  |      SCORE      |",
      dash,
  };
  // One row is expected for each of the 31 days; together with the closing rule that gives the 53
  // lines the import asks for.
  lines.insert(lines.end(), day_rows.begin(), day_rows.end());
  lines.push_back(dash);
  return Lines(lines);
}

// Supplies a record that mixes plain values with ones the page cannot show whole, so a test can
// tell a value that was kept from one that was read back from the page. Changing a value here also
// means changing FixtureDayRows, FixtureAsImported and the head values given to kFixturePage.
UserRecord Fixture() {
  UserRecord user;
  user.SetFullName("JOHN SMITH");
  user.SetMonthlyWins(12);
  user.SetMonthlyLosses(-3);
  user.SetDaysPlayed(123);  // wider than its two columns
  user.SetLastPlayDate("12-21-2026");
  user.SetExtraDaysPlayedToday(1);
  user.SetWinsForMonth(100);
  for (int day = 1; day <= kDays; ++day) {
    user.SetHandsPlayed(day, static_cast<int16_t>(day));
    user.SetHandsAllowed(day, 25);
    // True is stored as -1 and false as 0, so odd days show T and even days F.
    user.SetPlayedToday(day, day % 2 == 1 ? int16_t{-1} : int16_t{0});
    user.SetDailyScore(day, static_cast<int16_t>(day * 10));
  }
  // Two columns hold the hands allowed: 120 shows as 12, and -5 shows as 0-. The export reports
  // both as cut.
  user.SetHandsAllowed(1, 120);
  user.SetHandsAllowed(2, -5);
  // A flag of 1 also shows as T but reads back as -1, so it is a value that differs from what its
  // own page says without being cut.
  user.SetPlayedToday(4, 1);
  user.SetDailyScore(1, -1234);
  user.SetDailyScore(2, 0);
  // The largest 16-bit value still fits the seven score columns, so it is shown whole and not
  // reported.
  user.SetDailyScore(3, 32767);
  return user;
}

// What the fixture's page gives back when built from the page alone: the values cut to their
// columns read as they show.
UserRecord FixtureAsImported() {
  // Starts from the stored values and changes the four that the page shows differently. The 123
  // days played stay, as their bracket has five columns.
  UserRecord user = Fixture();
  // The stored 100 shows as 10 in its two columns, and 10 is what a reader of the page alone gets.
  user.SetWinsForMonth(10);
  user.SetHandsAllowed(1, 12);
  user.SetHandsAllowed(2, 0);  // "0-"
  user.SetPlayedToday(4, -1);
  return user;
}

// Writes the shown text of the fixture's days by hand instead of deriving it from the record, so
// the expected page does not depend on the conversion under test. Days 1 to 4 carry the exceptions
// that Fixture sets.
std::vector<std::string> FixtureDayRows() {
  std::vector<std::string> rows;
  for (int day = 1; day <= kDays; ++day) {
    // Room for two digits and the terminator, which is enough for days up to 31.
    char played[3];
    std::snprintf(played, sizeof played, "%02d", day);
    std::string score = std::to_string(day * 10);
    const char* allowed = day == 1 ? "12" : day == 2 ? "0-" : "25";
    // Day 4 is even but shows T, because Fixture stores 1 there and a value other than 0 counts as
    // true.
    const char* flag = day % 2 == 1 || day == 4 ? "T" : "F";
    if (day == 1)
      score = "-1234";
    if (day == 2)
      score = "0";
    if (day == 3)
      score = "32767";
    rows.push_back(DayRow(day, played, allowed, flag, score.c_str()));
  }
  return rows;
}

// The page of the fixture as record 2. The record number is passed with its bracket, "2  ]",
// because a number of four or more digits covers that bracket. The other values are padded to
// their bracket widths of 7, 7, 5, 10, 2 and 2 columns.
const std::string kFixturePage =
    ExpectedPage("2  ]", "JOHN SMITH                    ",
                 {"12     ", "-3     ", "123  ", "12-21-2026", "1 ", "10"}, FixtureDayRows());

// Puts the fixture second so that the page carries record number 2. The name arrives as two
// lower-case arguments and is searched for joined by a blank and in capitals. The notes on cut
// values come in page order, head fields before day rows; the flag of 1 gets none.
TEST(ExportUser, WritesThePageByteForByteAndTellsTheSteps) {
  TempFolder folder;
  folder.Write(kUserFile, Bytes(std::vector<UserRecord>{MakeUser("MARY JONES"), Fixture()}));
  auto result = RunBinary(folder.path(), {"export", "john", "smith"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            Banner() +
                Lines({"", "Searching For: JOHN SMITH", "",
                       "Writing EXPORT.TXT File With JOHN SMITH's Record.", "",
                       "WINS FOR MONTH Of Record #2 Holds 100, Shown Cut As 10; Kept Unless "
                       "Changed.",
                       "DAY 01 HANDS ALLOWED Of Record #2 Holds 120, Shown Cut As 12; Kept Unless "
                       "Changed.",
                       "DAY 02 HANDS ALLOWED Of Record #2 Holds -5, Shown Cut As 0-; Kept Unless "
                       "Changed.",
                       "", "Record Written, Now Use Your ASCII Editor To View Or Edit The File."}));
  EXPECT_EQ(folder.Read("EXPORT.TXT"), kFixturePage);
  // 53 lines of 80 bytes make 4240, which also catches a change of line ends that the expected
  // page might share.
  EXPECT_EQ(folder.Read("EXPORT.TXT").size(), 4240u);
}

// An operator may have edits in EXPORT.TXT that are not imported yet, so a failed search must end
// before the page is replaced.
TEST(ExportUser, NotFoundLeavesAnEarlierPageAlone) {
  TempFolder folder;
  folder.Write(kUserFile, Bytes(std::vector<UserRecord>{MakeUser("MARY JONES")}));
  folder.Write("EXPORT.TXT", "an edited page\r\n");
  auto result = RunBinary(folder.path(), {"EXPORT", "NOBODY"});
  EXPECT_EQ(result.out, Banner() + Lines({"", "Searching For: NOBODY", "",
                                          "User Not Found, Aborting Export."}));
  EXPECT_EQ(folder.Read("EXPORT.TXT"), "an edited page\r\n");
}

// Follows a record number through export and import as it outgrows its three columns: 999 leaves
// the bracket in place, 1000 covers it, and 10000 also covers one dash of the filler. The line
// stays 78 columns wide in each case, and the import must still read the whole number.
TEST(ExportUser, EveryRecordNumberOfTheFormatGoesToTheRightRecordAndBack) {
  const struct {
    int record;
    const char* line10;  // as the page shows it
  } cases[] = {
      {99, "RECORD NUMBER              |---[99 ]-----------------------------------------|"},
      {100, "RECORD NUMBER              |---[100]-----------------------------------------|"},
      {999, "RECORD NUMBER              |---[999]-----------------------------------------|"},
      {1000, "RECORD NUMBER              |---[1000-----------------------------------------|"},
      {1234, "RECORD NUMBER              |---[1234-----------------------------------------|"},
      {9999, "RECORD NUMBER              |---[9999-----------------------------------------|"},
      {10000, "RECORD NUMBER              |---[10000----------------------------------------|"},
      {32767, "RECORD NUMBER              |---[32767----------------------------------------|"},
  };
  TempFolder folder;
  // Space for 32767 zeroed records of 308 bytes, about 10 MB, so the highest record number tested
  // has a real place in the file.
  std::string users(32767 * 308, '\0');
  for (const auto& c : cases) {
    const UserRecord player = MakeUser("AT " + std::to_string(c.record), c.record);
    // Records are numbered from 1, so record N starts at byte (N - 1) * 308: record 100 at 30492.
    // Replacing exactly 308 bytes keeps the later records in place.
    users.replace(static_cast<size_t>(c.record - 1) * 308, 308, Bytes(std::vector{player}));
  }
  folder.Write(kUserFile, users);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    RunBinary(folder.path(), {"export", "at " + std::to_string(c.record)});
    EXPECT_EQ(folder.Read("EXPORT.TXT").substr(9 * 80, 80), c.line10 + std::string("\r\n"));
    auto result = RunBinary(folder.path(), {"import"}, "y");
    // The blank after the name matters: without it "AT 1000" would also be found in "AT 10000".
    EXPECT_NE(result.out.find("Found Record #" + std::to_string(c.record) + " Belonging To AT " +
                              std::to_string(c.record) + " "),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Nothing Changes In Record #" + std::to_string(c.record) +
                              " Of KARVELON.DAT."),
              std::string::npos);
    // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would try to print two strings of
    // about 10 MB.
    EXPECT_TRUE(folder.Read(kUserFile) == users);
  }
}

// Covers both ways an existing EXPORT.TXT can be special. A link there must be replaced by a
// regular file with its target untouched, and a regular file must keep its mode when the next
// export replaces it.
TEST(ExportUser, ReplacesASymbolicLinkInsteadOfWritingThroughItAndKeepsPermissions) {
  TempFolder folder;
  folder.Write(kUserFile, Bytes(std::vector<UserRecord>{Fixture()}));
  folder.Write("precious", "do not touch");
  namespace files = std::filesystem;
  // The target is a relative name, which resolves against the folder holding the link and so
  // points at the file written just before.
  files::create_symlink("precious", folder.PathOf("EXPORT.TXT"));
  RunBinary(folder.path(), {"export", "john smith"});
  EXPECT_EQ(folder.Read("precious"), "do not touch");
  // symlink_status looks at the entry itself. status would follow a link and report a regular file
  // even if the link were still there.
  EXPECT_EQ(files::symlink_status(folder.PathOf("EXPORT.TXT")).type(), files::file_type::regular);

  files::permissions(folder.PathOf("EXPORT.TXT"), files::perms(0604));
  RunBinary(folder.path(), {"export", "john smith"});
  EXPECT_EQ(files::status(folder.PathOf("EXPORT.TXT")).permissions() & files::perms::all,
            files::perms(0604));
  // The replacement must leave no EXPORT.~TX behind.
  EXPECT_FALSE(folder.Has("EXPORT.~TX"));
}

// Exports a record and imports the untouched page with Y, then expects the user file byte for byte
// as before. This pins the rule that a field still reading as it was exported keeps its stored
// value, even when the page shows that value cut, converted or not at all.
TEST(ImportUser, AnUneditedPageChangesNothingByteForByte) {
  UserRecord extreme = Fixture();
  extreme.SetMonthlyWins(-32768);
  extreme.SetMonthlyLosses(32767);
  // Five columns show this as -3276, so storing what the page says would change the value.
  extreme.SetDaysPlayed(-32768);  // six characters in a five-column bracket
  extreme.SetExtraDaysPlayedToday(-32768);
  extreme.SetHandsPlayed(5, 32767);
  extreme.SetHandsAllowed(6, -32768);
  extreme.SetPlayedToday(7, 1);  // shown as T, which reads back as -1
  extreme.SetDailyScore(8, -32768);
  // Sets data the page has no place for: the reserved word and the day 0 entries, while the rows
  // start at day 1. An import over the same player must carry these along.
  UserRecord unseen = Fixture();
  unseen.SetTextAt(UserRecord::kReservedWord, 2, "\x55\xAA");
  unseen.SetDailyScore(0, 77);
  unseen.SetHandsAllowed(0, 1);
  unseen.SetHandsPlayed(0, 2);
  unseen.SetPlayedToday(0, -1);
  UserRecord code_page = Fixture();
  // The literal is split because B and E are hex digits, which the compiler would otherwise take
  // into the \x81 escape.
  code_page.SetFullName(
      "J\x94RG \x81"
      "BER\tTAB\x1b[2J RED");
  UserRecord line_ends = Fixture();
  // Written raw, these bytes would split the name's line or end the text early, since the import
  // accepts CR, LF and CRLF as line ends and stops at Ctrl-Z.
  line_ends.SetFullName("JOHN\nSMITH\r\x1a");
  line_ends.SetLastPlayDate("12\r21\n2026");
  UserRecord dates = Fixture();
  // The explicit length of 10 keeps the two NULs after the eight visible characters; without it
  // the string would end at the first NUL.
  dates.SetLastPlayDate(std::string("  1-2-26\0\0", 10));
  UserRecord nul_date = Fixture();
  nul_date.SetLastPlayDate(std::string(10, '\0'));
  const struct {
    const char* what;
    UserRecord player;
    const char* name;  // as typed to export it
  } cases[] = {
      {"extreme values", extreme, "john smith"},
      {"unseen words", unseen, "john smith"},
      {"code page 437 and control bytes", code_page,
       "J\x94RG \x81"
       "BER\tTAB\x1b[2J RED"},
      {"line ends in the name and the date", line_ends, "JOHN\nSMITH\r\x1a"},
      {"a date with leading blanks and NULs", dates, "john smith"},
      {"a date of NULs", nul_date, "john smith"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string users = Bytes(std::vector<UserRecord>{MakeUser("MARY"), c.player});
    folder.Write(kUserFile, users);
    auto result = RunBinary(folder.path(), {"export", c.name});
    ASSERT_NE(result.out.find("Record Written"), std::string::npos) << result.out;
    result = RunBinary(folder.path(), {"import"}, "y");
    // The question is still asked when nothing differs, and Y still reports an update, so the
    // proof that nothing moved is the file comparison below.
    EXPECT_NE(result.out.find("\r\n\r\nNothing Changes In Record #2 Of KARVELON.DAT.\r\n\r\n"
                              "Update Record With EXPORT File [Y]es / [N]o\r\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Record Has Been Updated."), std::string::npos);
    EXPECT_TRUE(folder.Read(kUserFile) == users);
  }
}

// Exports a name and a date with line end bytes and a number too wide for its bracket, checks that
// each is told, then renames the player on the page. The rename must change the name alone and
// leave the odd date and the cut number as stored.
TEST(ExportUser, TellsLineEndsInTextsAndValuesThePageCutsBeforeItsClosingLine) {
  TempFolder folder;
  UserRecord user = MakeUser("X");
  user.SetFullName("JOHN\nSMITH");
  // Split after the escape, because the digits of the year would otherwise be read as part of it.
  user.SetLastPlayDate(
      "12-21\x1a"
      "2026");
  // The five columns show -1234, which looks like a valid number; the note in the output is what
  // tells the operator that it is cut.
  user.SetDaysPlayed(-12345);
  folder.Write(kUserFile, Bytes(std::vector<UserRecord>{MakeUser("MARY"), user}));
  auto result = RunBinary(folder.path(), {"export", "JOHN\nSMITH"});
  EXPECT_TRUE(result.out.ends_with(
      Lines({"",
             "FULL NAME Of Record #2 Holds Line End Or Ctrl-Z Bytes, Shown As Blanks; Kept "
             "Unless Changed.",
             "DAY'S PLAYED Of Record #2 Holds -12345, Shown Cut As -1234; Kept Unless Changed.",
             "LAST PLAY DATE Of Record #2 Holds Line End Or Ctrl-Z Bytes, Shown As Blanks; Kept "
             "Unless Changed.",
             "", "Record Written, Now Use Your ASCII Editor To View Or Edit The File."})))
      << result.out;
  const std::string page = folder.Read("EXPORT.TXT");
  EXPECT_EQ(page.size(), 4240u);
  EXPECT_EQ(page.substr(10 * 80 + 32, 30), Padded("JOHN SMITH", 30));
  EXPECT_EQ(page.substr(14 * 80 + 32, 10), "12-21 2026");
  // Only a typed change repairs the name. Every other field as exported, the page renames the
  // player: the date with its Ctrl-Z and the days played shown cut are kept.
  std::string edited = page;
  // The new name has as many characters as the text it covers, so no column after it moves.
  edited.replace(10 * 80 + 32, 10, "JOHN-SMITH");
  folder.Write("EXPORT.TXT", edited);
  result = RunBinary(folder.path(), {"import"}, "y");
  EXPECT_NE(result.out.find("\r\n\r\nFULL NAME Changes From \"JOHN\nSMITH\" To \"JOHN-SMITH\".\r\n"
                            "\r\nUpdate Record With EXPORT File [Y]es / [N]o\r\n"),
            std::string::npos)
      << result.out;
  UserRecord expected = user;
  expected.SetFullName("JOHN-SMITH");
  // Skips the 308 bytes of the first record and compares the rest of the file, which also shows
  // that nothing was added at the end.
  EXPECT_TRUE(folder.Read(kUserFile).substr(308) == Bytes(std::vector{expected}));
}

// A page in the layout, with the given lines replaced.
std::string EditedPage(const std::map<int, std::string>& replaced,
                       const std::string& line_end = "\r\n") {
  std::string page;
  std::string original = kFixturePage;
  for (int line = 1; line <= 53; ++line) {
    // Takes 78 columns and drops the fixture's CRLF, so the caller's line end can stand in its
    // place.
    std::string text = original.substr(static_cast<size_t>(line - 1) * 80, 78);
    auto it = replaced.find(line);
    // A replacement goes in as given, neither padded nor cut, so a test can also pass a line wider
    // than 78 columns.
    page += (it == replaced.end() ? text : it->second) + line_end;
  }
  return page;
}

// Types over a line of the fixture's page the way an editor in overtype mode does. Line and column
// count from 1 as in the import's messages, and as many characters are replaced as are given, so
// the row keeps its width as long as the text ends within it.
std::string WithField(int line, int column, const std::string& text) {
  std::string row = kFixturePage.substr(static_cast<size_t>(line - 1) * 80, 78);
  row.replace(static_cast<size_t>(column - 1), text.size(), text);
  return row;
}

// Imports edited pages over a record that belongs to OTHER, so nothing is kept from the old record
// and the result is FixtureAsImported plus the case's own change. Command and answer are given in
// capitals here and in lower case elsewhere; both must work.
TEST(ImportUser, ReadsHandEditedPages) {
  struct Case {
    const char* what;
    std::string page;
    int record;  // where the record lands
    // Applies the case's edit to a copy of FixtureAsImported; an empty body means that the edit
    // must not affect the record.
    std::function<void(UserRecord&)> expect;
  };
  const Case cases[] = {
      {"lower-case name and flags",
       EditedPage({{11, WithField(11, 33, "john smith")},
                   {22, WithField(22, 51, "f")},
                   {23, WithField(23, 51, "t")}}),
       2,
       [](UserRecord& u) {
         u.SetPlayedToday(1, 0);
         u.SetPlayedToday(2, -1);
       }},
      {"LF line ends", EditedPage({}, "\n"), 2, [](UserRecord&) {}},
      {"CR line ends", EditedPage({}, "\r"), 2, [](UserRecord&) {}},
      {"blanks past column 78", EditedPage({{2, std::string(78, '-') + std::string(22, ' ')}}), 2,
       [](UserRecord&) {}},
      {"a record number over the closing bracket", EditedPage({{10, WithField(10, 33, "3   ")}}), 3,
       [](UserRecord&) {}},
      {"a five-digit record number", EditedPage({{10, WithField(10, 33, "12345")}}), 12345,
       [](UserRecord&) {}},
      {"days played uses its five columns", EditedPage({{14, WithField(14, 33, "12345")}}), 2,
       [](UserRecord& u) { u.SetDaysPlayed(12345); }},
      {"a tab inside a field", EditedPage({{12, WithField(12, 33, "\t7     ")}}), 2,
       [](UserRecord& u) { u.SetMonthlyWins(7); }},
      {"text that is no number reads as 0", EditedPage({{12, WithField(12, 33, "lots   ")}}), 2,
       [](UserRecord& u) { u.SetMonthlyWins(0); }},
      {"a score of 2.5 rounds to even", EditedPage({{24, WithField(24, 66, "2.5    ")}}), 2,
       [](UserRecord& u) { u.SetDailyScore(3, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, Bytes(std::vector<UserRecord>{MakeUser("MARY"), MakeUser("OTHER")}));
    folder.Write("EXPORT.TXT", c.page);
    auto result = RunBinary(folder.path(), {"IMPORT"}, "Y");
    EXPECT_EQ(result.status, 0);
    ASSERT_NE(result.out.find("Record Has Been Updated."), std::string::npos) << result.out;
    UserRecord expected = FixtureAsImported();
    c.expect(expected);
    std::string file = folder.Read(kUserFile);
    // Stops the test if the file is too short, because substr throws when its start lies past the
    // end. For record 12345 the file must have grown from two records.
    ASSERT_GE(file.size(), static_cast<size_t>(c.record) * 308);
    EXPECT_TRUE(file.substr(static_cast<size_t>(c.record - 1) * 308, 308) ==
                Bytes(std::vector<UserRecord>{expected}));
  }
}

// Gives import pages or answers that must leave the user file alone and checks the end of the
// output, the bytes and the modification time. The exit status is 0 in these cases too, so a
// caller cannot tell a refusal by it.
TEST(ImportUser, RefusesPagesThatWouldLoseData) {
  struct Case {
    const char* what;
    std::string page;
    std::string keys;
    std::string expected_tail;
  };
  std::string full = EditedPage({});
  // Cases without a key must be refused before the question. 40000 lies above the 16-bit limit of
  // 32767, and -1E9 is read with its exponent as -1000000000. Both lines are reported, so the
  // range check must not stop at its first find.
  const Case cases[] = {
      {"52 lines", full.substr(0, 52 * 80), "",
       Lines({"",
              "EXPORT.TXT File Is Incomplete: 52 Of The 53 Lines Of A User Page Found, "
              "Aborting."})},
      {"Ctrl-Z after line 10", full.substr(0, 10 * 80) + "\x1a" + full.substr(10 * 80), "",
       Lines({"",
              "EXPORT.TXT File Is Incomplete: 10 Of The 53 Lines Of A User Page Found, "
              "Aborting."})},
      {"a score that does not fit",
       EditedPage({{22, WithField(22, 66, "40000  ")}, {23, WithField(23, 66, "-1E9   ")}}), "",
       Lines({"", "Page Line 22: \"40000\" Is Out Of Range For Its Field.",
              "Page Line 23: \"-1E9\" Is Out Of Range For Its Field.", "",
              "Update Aborted, Nothing Changed."})},
      {"record number 0", EditedPage({{10, WithField(10, 33, "0   ")}}), "",
       Lines({"", "Found Record #0 Belonging To JOHN SMITH                    ", "",
              "The Record Number Must Be 1 Or More.", "", "Update Aborted, Nothing Changed."})},
      {"record number -5", EditedPage({{10, WithField(10, 33, "-5  ")}}), "",
       Lines({"", "Found Record #-5 Belonging To JOHN SMITH                    ", "",
              "The Record Number Must Be 1 Or More.", "", "Update Aborted, Nothing Changed."})},
      {"answer N", full, "n",
       Lines({"", "Found Record #2 Belonging To JOHN SMITH                    ", "",
              "Record #2 Of KARVELON.DAT Now Belongs To OTHER: Y Replaces That Player, 70 Fields "
              "Differ.",
              "Fields The Page Does Not Show Are Cleared.", "",
              "Update Record With EXPORT File [Y]es / [N]o", "",
              "Update Aborted, Nothing Changed."})},
      {"an empty file", "", "", Lines({"", "Invalid Import File, Aborting."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string users = Bytes(std::vector<UserRecord>{MakeUser("MARY"), MakeUser("OTHER")});
    folder.Write(kUserFile, users);
    folder.Write("EXPORT.TXT", c.page);
    const auto before = std::filesystem::last_write_time(folder.PathOf(kUserFile));
    // Lets the clock move on, so that a rewrite with identical bytes would show in the
    // modification time compared below.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto result = RunBinary(folder.path(), {"import"}, c.keys);
    EXPECT_EQ(result.status, 0);
    // Taking the smaller size keeps the start of substr from wrapping round when the output is
    // shorter than the expected tail; the comparison then fails normally.
    EXPECT_EQ(
        result.out.substr(result.out.size() - std::min(result.out.size(), c.expected_tail.size())),
        c.expected_tail);
    EXPECT_EQ(folder.Read(kUserFile), users);
    EXPECT_TRUE(std::filesystem::last_write_time(folder.PathOf(kUserFile)) == before);
  }
}

// Imports record 4 into a file of one record. Records 2 and 3 must come into being as 308 zero
// bytes each, so that the new record lands at its numbered position.
TEST(ImportUser, WritesPastTheEndAsTheFormatAllows) {
  TempFolder folder;
  folder.Write(kUserFile, Bytes(std::vector<UserRecord>{MakeUser("MARY")}));
  folder.Write("EXPORT.TXT", EditedPage({{10, WithField(10, 33, "4   ")}}));
  RunBinary(folder.path(), {"import"}, "y");
  EXPECT_TRUE(folder.Read(kUserFile) == Bytes(std::vector<UserRecord>{MakeUser("MARY")}) +
                                            std::string(2 * 308, '\0') +
                                            Bytes(std::vector<UserRecord>{FixtureAsImported()}));
}

// Checks how the first line decides what the file is: its case and missing padding do not matter,
// USER wins over TOP-TEN, and an empty line is refused. There is no user file in this folder, yet
// the page is still read as far as naming its record.
TEST(ImportExchangeFile, TellsAMissingOrUnknownFile) {
  TempFolder folder;
  auto result = RunBinary(folder.path(), {"import"});
  EXPECT_EQ(result.out, Banner() + Lines({"", "EXPORT.TXT File Not Found..."}));
  // A failed import must not create a file, neither an empty EXPORT.TXT nor a new user file.
  EXPECT_TRUE(folder.Snapshot().empty());
  // Cuts off the first 80 bytes, the title with its line end, and puts a shorter title in front,
  // so the other 52 lines keep their line numbers.
  folder.Write("EXPORT.TXT", "karvelLon user export file\r\n" + kFixturePage.substr(80));
  result = RunBinary(folder.path(), {"import"}, "n");
  EXPECT_NE(result.out.find("Found Record #2"), std::string::npos);  // recognised in any case
  folder.Write("EXPORT.TXT", "KARVELLON TOP-TEN and USER\r\n" + kFixturePage.substr(80));
  result = RunBinary(folder.path(), {"import"}, "n");
  EXPECT_NE(result.out.find("Found Record #2"), std::string::npos);  // USER is tested first
  folder.Write("EXPORT.TXT", "\r\n" + kFixturePage.substr(80));
  result = RunBinary(folder.path(), {"import"});
  EXPECT_EQ(result.out, Banner() + Lines({"", "Reading In EXPORT.TXT File.", "",
                                          "Invalid Import File, Aborting."}));
}

// Lines of the fixture's page, each without its line end.
std::vector<std::string> PageLines() {
  std::vector<std::string> lines;
  // Steps by whole lines of 80 bytes and takes 78 of them, leaving the CRLF behind.
  for (size_t at = 0; at < kFixturePage.size(); at += 80) {
    lines.push_back(kFixturePage.substr(at, 78));
  }
  return lines;
}

// Puts pages back together after lines were inserted, removed or shortened, which EditedPage
// cannot do with its fixed 53 lines. The last line gets a line end too.
std::string Joined(const std::vector<std::string>& lines, const std::string& line_end = "\r\n") {
  std::string page;
  for (const std::string& line : lines) {
    page += line + line_end;
  }
  return page;
}

// Moves parts of the layout and expects the import to name the first position that no longer
// matches, without asking its question. The accepted cases mark the limits of that check: tabs
// within a field, missing trailing blanks and extra blanks past column 78 do no harm.
TEST(ImportUser, RefusesAPageWhoseLayoutMovedBeforeTheQuestion) {
  // Overwrites part of one line, with line and column counted from 1, and returns the whole page.
  const auto with = [](int line, int column, const std::string& text) {
    std::vector<std::string> lines = PageLines();
    lines[static_cast<size_t>(line - 1)].replace(static_cast<size_t>(column - 1), text.size(),
                                                 text);
    return Joined(lines);
  };
  std::vector<std::string> inserted = PageLines();
  inserted.insert(inserted.begin() + 20, "");
  std::vector<std::string> deleted = PageLines();
  deleted.erase(deleted.begin() + 19);
  // The added line brings the count back to 53, so the page gets past the test for incomplete
  // pages and the layout check has to find the shift.
  deleted.push_back("");
  std::vector<std::string> insert_mode = PageLines();
  insert_mode[11].insert(32, "4");
  std::vector<std::string> stripped = PageLines();
  for (std::string& line : stripped) {
    line.erase(line.find_last_not_of(' ') + 1);
  }
  std::vector<std::string> past_78 = PageLines();
  past_78[29] += "   x";
  std::vector<std::string> blanks_past_78 = PageLines();
  blanks_past_78[29] += "    ";
  const struct {
    const char* what;
    std::string page;
    std::string refusal;  // empty: accepted, and nothing changes
  } cases[] = {
      {"an empty line inserted after line 20", Joined(inserted), "Line 21, Column 1"},
      {"line 20 deleted, an empty line at the end", Joined(deleted), "Line 20, Column 1"},
      {"a tab between a label and its bracket", with(12, 14, "\t"), "Line 12, Column 14"},
      {"a tab inside a field", with(12, 35, "\t"), ""},
      {"a closing bracket pushed right", with(17, 35, " ]"), "Line 17, Column 35"},
      {"a value over its closing bracket", with(22, 19, "123"), "Line 22, Column 21"},
      {"a value typed in insert mode", Joined(insert_mode), "Line 12, Column 40"},
      {"trailing blanks stripped", Joined(stripped), ""},
      {"lines shifted by CR CR LF", Joined(PageLines(), "\r\r\n"), "Line 2, Column 1"},
      {"text past column 78", Joined(past_78), "Line 30, Column 82"},
      {"blanks past column 78", Joined(blanks_past_78), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string users = Bytes(std::vector<UserRecord>{MakeUser("MARY"), Fixture()});
    folder.Write(kUserFile, users);
    folder.Write("EXPORT.TXT", c.page);
    // A refused page is refused before the question, which reads no key.
    auto result = RunBinary(folder.path(), {"import"}, c.refusal.empty() ? "y" : "");
    EXPECT_EQ(result.status, 0);
    if (c.refusal.empty()) {
      // The stored record is the fixture itself, so an accepted page must also report that nothing
      // changes.
      EXPECT_NE(result.out.find("\r\nNothing Changes In Record #2 Of KARVELON.DAT.\r\n"),
                std::string::npos)
          << result.out;
      EXPECT_NE(result.out.find("Record Has Been Updated."), std::string::npos);
    } else {
      EXPECT_EQ(
          result.out,
          Banner() + Lines({"", "Reading In EXPORT.TXT File.", "",
                            c.refusal + " Of EXPORT.TXT Does Not Match The Page Layout, Nothing "
                                        "Changed."}));
    }
    EXPECT_TRUE(folder.Read(kUserFile) == users);
  }
}

// A change whose two sides read the same on the console gives the stored values too: a flag of
// 1 typed over as t (-1, also T), a name stored with NULs after it typed back with blanks.
TEST(ImportUser, TellsTheStoredValuesOfAChangeWhoseSidesReadTheSame) {
  // Day 2 is stored as 1, which already shows as T; typing t over it asks for -1. Without the
  // numbers in brackets the message would read "From T To T".
  UserRecord flag_of_one = Fixture();
  flag_of_one.SetPlayedToday(2, 1);
  UserRecord nul_padded = Fixture();
  nul_padded.SetTextAt(UserRecord::kFullName, 30,
                       std::string("JOHN SMITH") + std::string(20, '\0'));
  // The message writes a NUL as the four characters \x00, hence the doubled backslash and the
  // twenty repeats for the twenty NULs after the ten letters.
  std::string escaped_nuls;
  for (int i = 0; i < 20; ++i) {
    escaped_nuls += "\\x00";
  }
  const struct {
    const char* what;
    UserRecord stored;
    std::map<int, std::string> edits;
    // The second case edits no line, because the fixture's page that EditedPage starts from
    // already has blanks after the name.
    std::string told;
  } kCases[] = {
      {"a flag of 1 typed as t",
       flag_of_one,
       {{23, WithField(23, 51, "t")}},
       "DAY 02 PLAYED TODAY Changes From T (1) To T (-1)."},
      {"a name's NULs typed as blanks",
       nul_padded,
       {},
       "FULL NAME Changes From \"JOHN SMITH\" (\"JOHN SMITH" + escaped_nuls +
           "\") To \"JOHN SMITH\" (\"JOHN SMITH" + std::string(20, ' ') + "\")."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, Bytes(std::vector<UserRecord>{MakeUser("MARY"), c.stored}));
    folder.Write("EXPORT.TXT", EditedPage(c.edits));
    auto result = RunBinary(folder.path(), {"import"}, "n");
    EXPECT_TRUE(
        result.out.ends_with(Lines({"", c.told, "", "Update Record With EXPORT File [Y]es / [N]o",
                                    "", "Update Aborted, Nothing Changed."})))
        << result.out;
  }
}

// Another player's page counts the fields that differ, one in the singular: a name changed with
// a value typed anew in another form (7 for the page's 07) is not a rename, and only the name
// differs in bytes. (No count of 0 is told: a page that differs in nothing is the same player.)
TEST(ImportUser, CountsTheFieldsThatDifferWithOneInTheSingular) {
  const struct {
    const char* what;
    std::vector<std::pair<size_t, std::string>> typed;  // page offset, text
    std::string told;
  } kCases[] = {
      {"the name, and a value typed anew as it was",
       {{10 * 80 + 32, "JOHN SMYTH"}, {21 * 80 + 18, "7 "}},
       "Record #2 Of KARVELON.DAT Now Belongs To JOHN SMITH: Y Replaces That Player, 1 Field "
       "Differs."},
      {"the name and the monthly wins",
       {{10 * 80 + 32, "JOHN SMYTH"}, {11 * 80 + 32, "42"}},
       "Record #2 Of KARVELON.DAT Now Belongs To JOHN SMITH: Y Replaces That Player, 2 Fields "
       "Differ."},
  };
  UserRecord john = MakeUser("JOHN SMITH", 6);  // day 1's hands played: 7, shown as 07
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, Bytes(std::vector<UserRecord>{MakeUser("MARY"), john}));
    ASSERT_EQ(RunBinary(folder.path(), {"export", "john", "smith"}).status, 0);
    std::string page = folder.Read("EXPORT.TXT");
    // Makes sure that "7 " really replaces a differently written 7; if the page already read so,
    // the case would turn into a plain rename and test something else.
    ASSERT_EQ(page.substr(21 * 80 + 18, 2), "07");
    for (const auto& [at, text] : c.typed) {
      // Replaces as many characters as it writes, so later offsets in the same list still hold.
      page.replace(at, text.size(), text);
    }
    folder.Write("EXPORT.TXT", page);
    const auto result = RunBinary(folder.path(), {"import"}, "n");
    // The line ends on both sides make the match cover a whole line of output.
    EXPECT_NE(result.out.find("\r\n" + c.told + "\r\n"), std::string::npos) << result.out;
  }
}

// Sets out what the import announces for the record it is about to write: single changes for the
// same player, a count of fields for another player or a nameless record, and the number of empty
// records for a place past the end. Answering N must leave the file alone; a last import with Y
// then checks that the result matches the announcement.
TEST(ImportUser, TellsWhatYWritesBeforeTheQuestion) {
  // The file holds four records, so record 5 follows directly, record 6 leaves 6 - 4 - 1 = 1 empty
  // record between, and record 12000 leaves 11995.
  UserRecord empty_name = MakeUser("", 4);
  const std::vector<UserRecord> stored = {MakeUser("MARY"), Fixture(), MakeUser("LUKE DAVIS", 3),
                                          empty_name};
  // The record that Y should leave in the last part. It is built from Fixture, not
  // FixtureAsImported, so values shown cut, such as the 100 wins for the month, must survive.
  UserRecord changed = Fixture();
  changed.SetMonthlyWins(42);
  changed.SetHandsPlayed(3, 7);
  changed.SetPlayedToday(4, 0);
  const struct {
    const char* what;
    std::map<int, std::string> edits;
    std::vector<std::string> told;
  } cases[] = {
      {"the same player: one line per field changed, day rows by day",
       {{11, WithField(11, 33, "john smith")},
        {12, WithField(12, 33, "42")},
        {24, WithField(24, 19, "07")},
        {25, WithField(25, 51, "F")}},
       {"MONTHLY WINS Changes From 12 To 42.", "DAY 03 HANDS PLAYED Changes From 3 To 7.",
        "DAY 04 PLAYED TODAY Changes From T To F."}},
      {"another player at the record",
       {{10, WithField(10, 33, "3")}},
       {"Record #3 Of KARVELON.DAT Now Belongs To LUKE DAVIS: Y Replaces That Player, 71 "
        "Fields Differ.",
        "Fields The Page Does Not Show Are Cleared."}},
      {"a record without a name",
       {{10, WithField(10, 33, "4")}},
       {"Record #4 Of KARVELON.DAT Holds No Name: Y Replaces It, 99 Fields Differ.",
        "Fields The Page Does Not Show Are Cleared."}},
      {"one past the end",
       {{10, WithField(10, 33, "5")}},
       {"Record #5 Of KARVELON.DAT Does Not Exist Yet: Y Adds It At The End."}},
      {"two past the end",
       {{10, WithField(10, 33, "6")}},
       {"Record #6 Of KARVELON.DAT Does Not Exist Yet: Y Adds It After 1 Empty Record."}},
      // Past the end no player is the same, not even one of an empty name, which is what a
      // record beyond the end would hold.
      {"one past the end, a page of an empty name",
       {{10, WithField(10, 33, "5")}, {11, WithField(11, 33, std::string(30, ' '))}},
       {"Record #5 Of KARVELON.DAT Does Not Exist Yet: Y Adds It At The End."}},
      {"further past the end",
       {{10, WithField(10, 33, "12000")}},
       {"Record #12000 Of KARVELON.DAT Does Not Exist Yet: Y Adds It After 11995 Empty "
        "Records."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, Bytes(stored));
    folder.Write("EXPORT.TXT", EditedPage(c.edits));
    auto result = RunBinary(folder.path(), {"import"}, "n");
    // The leading empty line ties the told lines to a blank line before them, so an extra
    // announcement above them would fail the test.
    std::vector<std::string> lines = {""};
    lines.insert(lines.end(), c.told.begin(), c.told.end());
    lines.insert(lines.end(), {"", "Update Record With EXPORT File [Y]es / [N]o", "",
                               "Update Aborted, Nothing Changed."});
    EXPECT_TRUE(result.out.ends_with(Lines(lines))) << result.out;
    EXPECT_TRUE(folder.Read(kUserFile) == Bytes(stored));
  }
  // Y writes what was told: the same player keeps every byte not changed on the page.
  TempFolder folder;
  folder.Write(kUserFile, Bytes(stored));
  folder.Write("EXPORT.TXT", EditedPage({{12, WithField(12, 33, "42")},
                                         {24, WithField(24, 19, "07")},
                                         {25, WithField(25, 51, "F")}}));
  RunBinary(folder.path(), {"import"}, "y");
  EXPECT_TRUE(folder.Read(kUserFile) ==
              Bytes(std::vector<UserRecord>{stored[0], changed, stored[2], stored[3]}));
}

// Lets the record change after it was shown and before it is written. The import must compare it
// again once it has opened the file for update and give up on a difference, or it would overwrite
// the newer score.
TEST(ImportUser, WritesNothingWhenTheRecordChangedWhileTheQuestionWasOpen) {
  TempFolder folder;
  const std::string users = Bytes(std::vector<UserRecord>{MakeUser("MARY"), Fixture()});
  folder.Write(kUserFile, users);
  folder.Write("EXPORT.TXT", EditedPage({{12, WithField(12, 33, "42")}}));
  // The game writes the record between the question and the update's open.
  const RunResult clean = testing::RunInProcess(folder, {"import"}, "y");
  // Searches from just after the first open of the user file, which reads the record for display,
  // to find the second one, which belongs to the update.
  const auto open_for_update = std::find(
      std::find(clean.operations.begin(), clean.operations.end(), "open KARVELON.DAT") + 1,
      clean.operations.end(), "open KARVELON.DAT");
  ASSERT_NE(open_for_update, clean.operations.end());
  // Operation numbers passed to the callback start at 1 while list positions start at 0, so
  // position 5 would be operation 6.
  const int at = static_cast<int>(open_for_update - clean.operations.begin()) + 1;
  UserRecord played = Fixture();
  // Day 31 goes from 310 to 999, a field the page leaves alone; a check limited to the edited
  // monthly wins would miss it.
  played.SetDailyScore(31, 999);
  const std::string written_by_game = Bytes(std::vector<UserRecord>{MakeUser("MARY"), played});
  // The undisturbed run answered Y and wrote the new monthly wins, so the user file has to be put
  // back before the second run.
  folder.Write(kUserFile, users);
  testing::FaultyFileSystem::Options options;
  // Captures by reference, so the folder, the position and the replacement bytes have to outlive
  // the run below.
  options.on_operation = [&](int n) {
    if (n == at) {
      folder.Write(kUserFile, written_by_game);
    }
  };
  const RunResult result = testing::RunInProcess(folder, {"import"}, "y", options);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(
      result.out.ends_with(Lines({"", "Opening KARVELLON's KARVELON.DAT File For Update.", "",
                                  "Record #2 Of KARVELON.DAT Has Changed Since It "
                                  "Was Shown.",
                                  "", "Update Aborted, Nothing Changed."})))
      << result.out;
  // The file must hold exactly what was written in between, with neither the page's 42 wins nor
  // the old score.
  EXPECT_TRUE(folder.Read(kUserFile) == written_by_game);
}

}  // namespace
}  // namespace kvmaint
