/*
 * Tests the reset command, which copies a player's record from yesterday's copy over the record of
 * the same number in today's user file. The helpers build both files and the expected screen text,
 * so that the tests can compare output and file contents byte for byte. Two table tests run the
 * program on a fresh folder per case, one for resets that go through and one for those that must
 * leave the folder as it was. The last test runs in process, because it needs a hook on file
 * operations to change the user file between the answer and the write.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "support/run.h"

namespace kvmaint {
namespace {

using namespace std::string_literals;

using testing::Banner;
using testing::Bytes;
using testing::Lines;
using testing::MakeUser;
using testing::RunBinary;
using testing::TempFolder;
using testing::Words;

using Files = std::map<std::string, std::string>;

// Both days hold the same players at the same numbers; JOHN SMITH twice, at 7 and 9.
const std::vector<std::string> kNames = {"ANN LEE",    "BOB KING",  "CARL WEST",
                                         "DORA HILL",  "ERIC MOSS", "FAY DUNN",
                                         "JOHN SMITH", "GUS REED",  "JOHN SMITH"};

// The numbers given to MakeUser run from 1 to 9 here and from 40 to 48 in Yesterday, so that the
// two days' records are made from different numbers under the same name.
std::vector<UserRecord> Today() {
  std::vector<UserRecord> users;
  for (const std::string& name : kNames) {
    users.push_back(MakeUser(name, static_cast<int>(users.size()) + 1));
  }
  return users;
}

std::vector<UserRecord> Yesterday() {
  std::vector<UserRecord> users;
  for (const std::string& name : kNames) {
    users.push_back(MakeUser(name, static_cast<int>(users.size()) + 40));
  }
  // Bytes the page never shows travel too: the reserved word and the day-0 words.
  users[6].bytes()[102] = 0x5A;
  users[6].bytes()[103] = 0xA5;
  // Index 6 is record 7, the first JOHN SMITH. The four day-0 values differ from one another, so a
  // copy that dropped or swapped one would show in the byte comparison.
  users[6].SetDailyScore(0, 1234);
  users[6].SetHandsAllowed(0, -2);
  users[6].SetHandsPlayed(0, 77);
  users[6].SetPlayedToday(0, -1);
  // Stored padded with NULs, where today's file pads the same name with blanks.
  users[7].SetFullName("GUS REED" + std::string(22, '\0'));
  return users;
}

// Takes the list by value, so the caller's stays as it was. Record numbers start at 1: n = 7
// replaces users[6], and n must lie within the list.
std::vector<UserRecord> With(std::vector<UserRecord> users, int n, const UserRecord& record) {
  users[static_cast<size_t>(n - 1)] = record;
  return users;
}

// Cuts the list to records 1 to count, for a user file shorter than yesterday's. A count above the
// list's size would append default records instead.
std::vector<UserRecord> FirstOf(std::vector<UserRecord> users, size_t count) {
  users.resize(count);
  return users;
}

std::string Record(const UserRecord& user) {
  return Bytes(std::vector<UserRecord>{user});
}

// Records the reset skipped over when it grew the file: never written, so zero bytes.
std::string Skipped(size_t records) {
  // A user file of three records that gets record 7 has records 4 to 6 skipped, so Skipped(3)
  // stands between the old bytes and the new record.
  return std::string(records * kUserRecordLength, '\0');
}

// `told`: what the reset says of the record before its question, if anything.
std::string UpToQuestion(const std::string& name, const std::string& stored, int n,
                         const std::string& told = {}) {
  // `name` is the name as searched for, `stored` the one in yesterday's record with its padding,
  // blanks or NULs, which the output shows unchanged.
  return Lines({"", "Searching For " + name, "",
                "Found Record #" + std::to_string(n) + " Belonging To " + stored}) +
         (told.empty() ? "" : Lines({"", told})) +
         Lines({"", "Reset Record To Yesterday's Values [Y]es / [N]o"});
}

std::string ResetDone(const std::string& name) {
  return Lines({"", name + "'s Record Has Been Reset To Previous Day."});
}

// The stored name fills 30 characters, 10 of name and 20 blanks, and the Found line shows them
// all.
const std::string kJohn = "JOHN SMITH" + std::string(20, ' ');
const std::string kAborted = Lines({"", "Reset Aborted, Nothing Changed."});

TEST(ResetUser, CopiesYesterdaysRecordOverTheSameNumber) {
  const std::vector<UserRecord> today = Today();
  const std::vector<UserRecord> yesterday = Yesterday();
  // An empty name in a record that MakeUser filled, beside the untouched UserRecord{} of a later
  // case: neither has an owner, so the reset may overwrite both.
  UserRecord blank_named = MakeUser("", 70);

  // A missing user file and an empty one are different starts, hence the optional. `expected` is
  // the whole user file after the run.
  struct Case {
    const char* what;
    std::optional<std::string> user_file;  // none: missing
    std::string command;                   // its words
    std::string keys;
    std::string name;  // as the command hands it over
    std::string stored;
    int n;
    std::string expected;
    std::string told = {};  // before the question
  };
  // The ending depends on the whole records in today's file: with 3 of them, 7 - 3 - 1 = 3 empty
  // records come between, with 5 one, in the singular, and with 6 none. A partial record 7 does
  // not count as a record, so its four bytes are overwritten "At The End".
  const std::string kAddedAtEnd = "Record #7 Of KARVELON.DAT Does Not Exist Yet: Y Adds It ";
  // The s suffix on the keys of the second case keeps the NUL inside the string; a plain literal
  // would end there and the y would not be sent. The keys before the y must leave no trace in the
  // output.
  const Case cases[] = {
      {"record 7 of nine, the first of two with its name", Bytes(today), "reset john smith", "Y",
       "JOHN SMITH", kJohn, 7, Bytes(With(today, 7, yesterday[6]))},
      {"answered y after keys that do not answer", Bytes(today), "RESET John Smith", "q\r \0Hy"s,
       "JOHN SMITH", kJohn, 7, Bytes(With(today, 7, yesterday[6]))},
      {"name padded with NULs yesterday, with blanks today", Bytes(today), "reset gus reed", "Y",
       "GUS REED", "GUS REED" + std::string(22, '\0'), 8, Bytes(With(today, 8, yesterday[7]))},
      {"record 7 blank today", Bytes(With(today, 7, blank_named)), "reset john smith", "Y",
       "JOHN SMITH", kJohn, 7, Bytes(With(today, 7, yesterday[6]))},
      {"record 7 never written today", Bytes(With(today, 7, UserRecord{})), "reset john smith", "Y",
       "JOHN SMITH", kJohn, 7, Bytes(With(today, 7, yesterday[6]))},
      {"user file of three records grows to seven", Bytes(FirstOf(today, 3)), "reset john smith",
       "Y", "JOHN SMITH", kJohn, 7, Bytes(FirstOf(today, 3)) + Skipped(3) + Record(yesterday[6]),
       kAddedAtEnd + "After 3 Empty Records."},
      {"user file of five records grows to seven", Bytes(FirstOf(today, 5)), "reset john smith",
       "Y", "JOHN SMITH", kJohn, 7, Bytes(FirstOf(today, 5)) + Skipped(1) + Record(yesterday[6]),
       kAddedAtEnd + "After 1 Empty Record."},
      {"user file of six records grows by one", Bytes(FirstOf(today, 6)), "reset john smith", "Y",
       "JOHN SMITH", kJohn, 7, Bytes(FirstOf(today, 6)) + Record(yesterday[6]),
       kAddedAtEnd + "At The End."},
      {"user file ending in a partial record 7", Bytes(FirstOf(today, 6)) + "JOHN",
       "reset john smith", "Y", "JOHN SMITH", kJohn, 7,
       Bytes(FirstOf(today, 6)) + Record(yesterday[6]), kAddedAtEnd + "At The End."},
      {"missing user file", std::nullopt, "reset john smith", "Y", "JOHN SMITH", kJohn, 7,
       Skipped(6) + Record(yesterday[6]), kAddedAtEnd + "After 6 Empty Records."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kPreviousDayFile, Bytes(yesterday));
    if (c.user_file) {
      folder.Write(kUserFile, *c.user_file);
    }
    auto result = RunBinary(folder.path(), Words(c.command), c.keys);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              Banner() + UpToQuestion(c.name, c.stored, c.n, c.told) + ResetDone(c.name));
    // The snapshot takes in the whole folder, so this also proves that yesterday's copy is
    // unchanged and that no other file is left behind.
    EXPECT_EQ(folder.Snapshot(),
              (Files{{kPreviousDayFile, Bytes(yesterday)}, {kUserFile, c.expected}}));
  }
}

// These outcomes are not failures of the run: the status is 0, nothing goes to the error stream,
// and the reason stands in the ordinary output.
TEST(ResetUser, ChangesNothingWhenMissingNotFoundRefusedOrDeclined) {
  const std::vector<UserRecord> today = Today();
  const std::string kNoCopy = Lines({"", "Yesterday's KARVELON.$$$ Backup File Not Found.", "",
                                     "Resetting Not Possible, Reset Aborted"});

  struct Case {
    const char* what;
    bool copy;
    std::optional<std::string> user_file;  // none: missing
    std::string command;                   // its words
    std::string keys;
    std::string expected;
  };
  // Empty keys mean that input ends at once. Where record 7 is the last of today's file the keys
  // hold a Y, so a question wrongly asked would be answered and the overwritten record would show.
  const Case cases[] = {
      {"no copy of yesterday", false, Bytes(today), "reset john smith", "", kNoCopy},
      {"no copy of yesterday and no user file: nothing created", false, std::nullopt,
       "reset john smith", "", kNoCopy},
      {"name not in yesterday's copy: the run ends", true, Bytes(today), "reset nobody", "",
       Lines({"", "Searching For NOBODY", "", "User Name: NOBODY Not Found In Yesterday's File"})},
      {"empty name", true, Bytes(today), "reset", "",
       Lines({"", "Searching For ", "", "User Name:  Not Found In Yesterday's File"})},
      {"record 7 belongs to another player now", true,
       Bytes(With(today, 7, MakeUser("MARY JONES", 90))), "reset john smith", "",
       Lines({"", "Searching For JOHN SMITH", "", "Found Record #7 Belonging To " + kJohn, "",
              "Record #7 Of KARVELON.DAT Now Belongs To MARY JONES.", "",
              "Reset Aborted, Nothing Changed."})},
      {"record 7, the last of today's file, belongs to another player now", true,
       Bytes(With(FirstOf(today, 7), 7, MakeUser("MARY JONES", 90))), "reset john smith", "Y",
       Lines({"", "Searching For JOHN SMITH", "", "Found Record #7 Belonging To " + kJohn, "",
              "Record #7 Of KARVELON.DAT Now Belongs To MARY JONES.", "",
              "Reset Aborted, Nothing Changed."})},
      {"answer N", true, Bytes(today), "reset john smith", "xN",
       UpToQuestion("JOHN SMITH", kJohn, 7) + kAborted},
      {"answer n with no user file: it is not created", true, std::nullopt, "reset john smith", "n",
       UpToQuestion("JOHN SMITH", kJohn, 7,
                    "Record #7 Of KARVELON.DAT Does Not Exist Yet: Y Adds It After 6 Empty "
                    "Records.") +
           kAborted},
      {"end of input answers N", true, Bytes(today), "reset john smith", "",
       UpToQuestion("JOHN SMITH", kJohn, 7) + kAborted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    if (c.copy) {
      folder.Write(kPreviousDayFile, Bytes(Yesterday()));
    }
    if (c.user_file) {
      folder.Write(kUserFile, *c.user_file);
    }
    // Taken after the setup and before the run; where there is no user file, one created by the
    // run would make the two snapshots differ.
    const Files before = folder.Snapshot();
    auto result = RunBinary(folder.path(), Words(c.command), c.keys);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Banner() + c.expected);
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

// The game may write the user file while the question waits: the reset looks at record n again
// in the file it is about to write, and never overwrites another player.
TEST(ResetUser, RefusesWhenAnotherPlayerTookRecordNWhileTheQuestionWaited) {
  const std::vector<UserRecord> today = Today();
  const std::string taken = Bytes(With(today, 7, MakeUser("MARY JONES", 90)));
  // The declined run's operations end at the question; the next one comes after the answer.
  TempFolder declined;
  declined.Write(kPreviousDayFile, Bytes(Yesterday()));
  declined.Write(kUserFile, Bytes(today));
  // If the declined run makes 12 operations, the first one after the answer is number 13. This
  // holds for the second run only because both folders start with the same files and get the same
  // command.
  const int after_answer =
      static_cast<int>(
          testing::RunInProcess(declined, Words("reset john smith"), "N").operations.size()) +
      1;
  TempFolder folder;
  folder.Write(kPreviousDayFile, Bytes(Yesterday()));
  folder.Write(kUserFile, Bytes(today));
  testing::FaultyFileSystem::Options options;
  options.on_operation = [&](int n) {
    // At the question record 7 was still JOHN SMITH's; from this operation on the file holds MARY
    // JONES there.
    if (n == after_answer) {
      folder.Write(kUserFile, taken);
    }
  };
  const testing::RunResult result =
      testing::RunInProcess(folder, Words("reset john smith"), "Y", options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The question appears without a warning, since the owner changed only later; the refusal
  // follows the Y.
  EXPECT_EQ(result.out, Banner() + UpToQuestion("JOHN SMITH", kJohn, 7) +
                            Lines({"", "Record #7 Of KARVELON.DAT Now Belongs To MARY JONES.", "",
                                   "Reset Aborted, Nothing Changed."}));
  // The file must be just as the other writer left it, with nothing of the reset's own in it.
  EXPECT_EQ(folder.Read(kUserFile), taken);
}

}  // namespace
}  // namespace kvmaint
