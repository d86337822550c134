// The one name comparison behind CHECK's notes and RESTORE's summary, against a brute-force
// computation over random small files, and the two commands' texts made from it.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/name_comparison.h"
#include "support/name_cases.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::BruteForce;
using testing::ExpectedNames;
using testing::Lists;
using testing::MakeNamePair;
using testing::NameList;
using testing::NamePair;
using testing::NamesOf;
using testing::RunInProcess;
using testing::RunResult;
using testing::StoredName;
using testing::TempFolder;
using testing::UserFileOf;

StoredName Padded(std::string name) {
  // Cuts a name longer than 30 characters as well as padding a shorter one, so the result is 30
  // bytes for any input.
  name.resize(30, ' ');
  return name;
}

std::string Shown(const std::vector<StoredName>& stored) {
  std::string text;
  for (const StoredName& name : stored) {
    text += "[";
    for (char c : name) {
      // A NUL byte would be invisible in a failure message, so it is printed as the digit 0; the
      // brackets make padding at either end visible.
      text += c == '\0' ? '0' : c;
    }
    text += "]";
  }
  return text;
}

// The lines of the output that begin with `head`, without it.
std::vector<std::string> LinesAfter(const std::string& out, std::string_view head) {
  std::vector<std::string> lines;
  // The search resumes one character after each hit, so a head found in the middle of a line is
  // passed over without hiding a later one that starts a line.
  for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
    if (at == 0 || out[at - 1] == '\n') {
      const size_t end = out.find("\r\n", at);
      lines.push_back(out.substr(at + head.size(), end - at - head.size()));
    }
  }
  return lines;
}

// Record numbers as CHECK lists them: runs joined.
std::string Numbers(const std::vector<int>& numbers) {
  std::string text;
  // Joins only neighbours that rise by one, so the numbers must come in ascending order: {1, 2, 3,
  // 5} takes j to the 3 and writes "#1-#3", then starts again at 5 and adds ", #5". An empty list
  // gives an empty text.
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) {
      ++j;
    }
    text += (i == 0 ? "#" : ", #") + std::to_string(numbers[i]);
    if (j > i) {
      text += "-#" + std::to_string(numbers[j]);
    }
    i = j + 1;
  }
  return text;
}

TEST(NameComparison, AgreesWithComparingEveryPairOfRecords) {
  // The fixed seed gives the same pairs on every run, so a failure can be repeated.
  std::mt19937 random(23);
  const auto next = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  for (int i = 0; i < 4000; ++i) {
    const NamePair pair = MakeNamePair(next);
    SCOPED_TRACE("OLD " + Shown(pair.backup) + " DAT " + Shown(pair.users));
    // One call must answer for both directions, while the brute force needs a second call with the
    // files swapped. Repeated names are compared for the first file only.
    const NameComparison found = CompareNames(NamesOf(pair.backup), NamesOf(pair.users));
    const ExpectedNames first = BruteForce(pair.backup, pair.users);
    const ExpectedNames second = BruteForce(pair.users, pair.backup);
    EXPECT_EQ(found.first_only, first.not_in_other);
    EXPECT_EQ(found.second_only, second.not_in_other);
    EXPECT_EQ(Lists(found.same_name_in_first), first.same_name);
    // Stops at the first pair that disagrees, whose names are in the trace, rather than repeating
    // the failure for thousands more.
    if (::testing::Test::HasFailure()) {
      return;
    }
  }
}

TEST(NameComparison, KeepsEachNameTrimmedAtBothEnds) {
  struct Case {
    StoredName stored;
    std::string trimmed;
  };
  // Spaces and NULs go from both ends but stay inside: two NULs, a space, "ANN", a NUL, a space
  // and "B" are 9 bytes, filled to 30 with NULs, and 6 remain. The explicit lengths keep the
  // literals from ending at their first NUL. A tab is not trimmed.
  const Case kCases[] = {
      {Padded("ANN"), "ANN"},
      {Padded("  ANN"), "ANN"},
      {std::string("\0\0 ANN\0 B", 9) + std::string(21, '\0'), std::string("ANN\0 B", 6)},
      {Padded(""), ""},
      {std::string(30, '\0'), ""},
      {Padded("\tANN"), "\tANN"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD"},
  };
  for (const Case& c : kCases) {
    // The list holds one record, and records count from 1.
    const RecordNames names = NamesOf({c.stored});
    EXPECT_EQ(names.Trimmed(1), c.trimmed) << Shown({c.stored});
  }
}

// RESTORE's two lines of names, and CHECK's notes of the backup's names and the user file's
// repeated ones, for one pair of files.
void ExpectCommandTexts(const NamePair& pair) {
  TempFolder folder;
  folder.Write("KARVELON.OLD", UserFileOf(pair.backup));
  folder.Write("KARVELON.DAT", UserFileOf(pair.users));
  const ExpectedNames back = BruteForce(pair.backup, pair.users);
  // With the user file first, this also yields that file's repeated names, which CHECK's notes are
  // compared with below.
  const ExpectedNames gone = BruteForce(pair.users, pair.backup);
  auto or_nobody = [](const std::string& list) { return list.empty() ? "Nobody" : list; };

  // The answer N leaves both files as written, so CHECK can run afterwards in the same folder
  // against the same pair.
  const RunResult restore = RunInProcess(folder, {"restore"}, "N");
  // Comparing with a list of one also requires the line to appear exactly once.
  EXPECT_EQ(LinesAfter(restore.out, "Back In KARVELON.DAT After The Restore: "),
            std::vector<std::string>{or_nobody(NameList(pair.backup, back.not_in_other))});
  EXPECT_EQ(LinesAfter(restore.out, "No Longer In KARVELON.DAT After The Restore: "),
            std::vector<std::string>{or_nobody(NameList(pair.users, gone.not_in_other))});

  const RunResult check = RunInProcess(folder, {"check"});
  std::vector<std::string> backup_notes;
  for (const std::string& line : LinesAfter(check.out, "Note: KARVELON.OLD Holds ")) {
    const size_t from = line.find(" Does Not: ");
    const size_t to = line.rfind(" (RESTORE Would Bring Them Back).");
    // A failed assertion leaves only this function; the callers go on until they look at the
    // failure state themselves.
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << line;
    // 11 is the length of " Does Not: ", so what remains is the bare list of names.
    backup_notes.push_back(line.substr(from + 11, to - from - 11));
  }
  std::vector<std::string> expected_notes;
  // CHECK stays silent when nobody is missing, where RESTORE prints "Nobody".
  if (!back.not_in_other.empty()) {
    expected_notes.push_back(NameList(pair.backup, back.not_in_other));
  }
  EXPECT_EQ(backup_notes, expected_notes);
  std::vector<std::string> expected_same;
  // A name held by records 1 and 3 is expected as "Is Held By Records #1, #3; Commands By Name
  // Reach Only #1."
  for (const std::vector<int>& numbers : gone.same_name) {
    expected_same.push_back(NameList(pair.users, {numbers.front()}) + " Is Held By Records " +
                            Numbers(numbers) + "; Commands By Name Reach Only #" +
                            std::to_string(numbers.front()) + ".");
  }
  EXPECT_EQ(LinesAfter(check.out, "Needs Attention: KARVELON.DAT: The Name "), expected_same);
}

TEST(NameComparison, ChecksAndRestoresTextsAgreeWithComparingEveryPairOfRecords) {
  const NamePair kCases[] = {
      // Both files hold both players, in another order: nobody comes back, nobody goes.
      {{Padded("ANN"), Padded("BOB")}, {Padded("BOB"), Padded("ANN")}},
      {{Padded("ANN"), Padded("BOB"), Padded("CY")}, {Padded("BOB"), Padded("CY"), Padded("ANN")}},
      // A deletion: the player comes back, once for each record that held the name.
      {{Padded("ANN"), Padded("BOB"), Padded("ANN")}, {Padded("BOB")}},
      {{Padded("ann"), Padded(" ANN")}, {Padded("ANN")}},
  };
  for (const NamePair& pair : kCases) {
    SCOPED_TRACE("OLD " + Shown(pair.backup) + " DAT " + Shown(pair.users));
    ExpectCommandTexts(pair);
  }
  std::mt19937 random(2027);
  const auto next = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  // A failure among the fixed cases above also ends this loop before its first round.
  for (int i = 0; i < 300 && !::testing::Test::HasFailure(); ++i) {
    const NamePair pair = MakeNamePair(next);
    SCOPED_TRACE("OLD " + Shown(pair.backup) + " DAT " + Shown(pair.users));
    ExpectCommandTexts(pair);
  }
}

}  // namespace
}  // namespace kvmaint
