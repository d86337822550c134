// Feeds arbitrary command lines (arguments split at NUL bytes, as no argument can hold one) to
// the dispatch, then runs the chosen command on a folder held in memory with every question
// left unanswered.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_files.h"
#include "data/records.h"
#include "data/text_rules.h"
#include "entry/dispatch.h"
#include "entry/entry.h"
#include "fuzz_support.h"
#include "pages/field_text.h"
#include "support/fake_console.h"

namespace kvmaint::fuzzing {

namespace {

// Restates the dispatch's keyword table independently, so that a change of search order or of a
// command there is noticed here. EXPORT and EDIT also admit kUsage, because either of them without
// an argument shows the usage.
struct KeywordRule {
  std::string_view keyword;
  std::vector<CommandKind> kinds;  // what a line whose first keyword found is this one may run
};

// In the order they are searched.
const KeywordRule kKeywordRules[] = {
    {"IMPORT", {CommandKind::kImport}},
    {"EXPORT",
     {CommandKind::kExportUser, CommandKind::kExportChampions, CommandKind::kExportTopTen,
      CommandKind::kUsage}},
    {"RESET", {CommandKind::kReset}},
    {"DELETE", {CommandKind::kDelete}},
    {"LIST", {CommandKind::kList}},
    {"EDIT",
     {CommandKind::kEditUser, CommandKind::kEditChampions, CommandKind::kEditTopTen,
      CommandKind::kUsage}},
    {"CHECK", {CommandKind::kCheck}},
    {"RESTORE", {CommandKind::kRestore}},
};

// Arguments that choose a page only when they match whole: EXPORT CHAMP is the champions' page,
// while EXPORT CHAMPS asks for a player of that name.
constexpr std::string_view kPageWords[] = {"CHAMPION", "CHAMP", "TOP-TEN", "TOPTEN"};
// Besides plain names, one that starts with blanks and an empty one, so that the commands also
// meet records whose names trimming would alter or that have none.
constexpr std::string_view kPlayerNames[] = {"JOHN SMITH", "MARY JONES", "PETER BROWN",
                                             "ANNA",       "  LEADING",  ""};

bool Has(const std::vector<CommandKind>& kinds, CommandKind kind) {
  for (CommandKind k : kinds) {
    if (k == kind) {
      return true;
    }
  }
  return false;
}

// No input gives no arguments, but each NUL separates two, even empty ones: the bytes A, NUL give
// "A" and "".
std::vector<std::string> SplitArguments(std::string_view input) {
  std::vector<std::string> arguments;
  if (input.empty()) {
    return arguments;
  }
  size_t start = 0;
  for (;;) {
    size_t end = input.find('\0', start);
    // At the last argument end is npos, and substr cuts the oversized length to what is left.
    // After a trailing NUL start equals the input's size, which substr accepts and answers with an
    // empty argument.
    arguments.emplace_back(input.substr(start, end - start));
    if (end == std::string_view::npos) {
      return arguments;
    }
    start = end + 1;
  }
}

void CheckCommandText(const std::string& text) {
  Require(text.empty() || (text[0] != ' ' && text[0] != '\t'),
          "the command text has no leading blank or tab");
  Require(text.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos,
          "the command text is upper case");
  // Passing the finished text as a single argument must give it back, so trimming and upper-casing
  // have nothing left to do after one pass.
  Require(MakeCommandText({text}) == text, "forming the command text twice changes nothing");
}

// Works out from the text alone which rule applies, then holds the choice against it. The order of
// kKeywordRules matters: LIST EXPORT must be judged as an export, because EXPORT is searched
// before LIST.
void CheckChoice(const std::string& text, const ChosenCommand& chosen) {
  const KeywordRule* first = nullptr;
  for (const KeywordRule& rule : kKeywordRules) {
    if (text.find(rule.keyword) != std::string::npos) {
      first = &rule;
      break;
    }
  }
  if (first == nullptr) {
    Require(chosen.kind == CommandKind::kUsage, "a line without a keyword shows the usage");
  } else {
    Require(Has(first->kinds, chosen.kind), "the first keyword in search order decides");
  }
  const std::string_view argument = chosen.argument;
  Require(TrimBlanksAndNuls(argument) == argument, "the argument has no outer blanks or NULs");
  // The line is compared without its trailing blanks and NULs, as the argument has lost them too:
  // "DELETE ANNA  " must end with "ANNA". The set is given its length of 2 because a plain literal
  // would stop at the NUL. For an empty text npos + 1 wraps to 0, leaving an empty line that ends
  // with the empty argument. Commands that take no argument pass in the same way.
  Require(std::string_view(text)
              .substr(0, text.find_last_not_of(std::string_view(" \0", 2)) + 1)
              .ends_with(argument),
          "the argument is the end of the line");
  if (chosen.kind == CommandKind::kExportUser || chosen.kind == CommandKind::kEditUser) {
    Require(!argument.empty(), "a player's page needs a name");
    for (std::string_view word : kPageWords) {
      Require(argument != word, "a page word chooses its page, not a player");
    }
  }
}

// Tells which commands would call the editor; NoEditor throws on any call, so these are chosen but
// not run.
bool IsEdit(CommandKind kind) {
  return kind == CommandKind::kEditUser || kind == CommandKind::kEditChampions ||
         kind == CommandKind::kEditTopTen;
}

// Each record's numbers derive from its place, so mixed-up records show: the third player has 9
// wins and a score of 30 on day 10.
std::string UserFile() {
  std::string bytes;
  int seed = 1;
  for (std::string_view name : kPlayerNames) {
    UserRecord user;
    user.SetFullName(name);
    user.SetMonthlyWins(static_cast<int16_t>(seed * 3));
    user.SetLastPlayDate("12-21-2026");
    for (int day = 1; day <= kDays; ++day) {
      user.SetDailyScore(day, static_cast<int16_t>(seed * day));
    }
    bytes.append(reinterpret_cast<const char*>(user.bytes().data()), user.bytes().size());
    ++seed;
  }
  return bytes;
}

void FillFolder(MemoryFileSystem& fs) {
  const std::string users = UserFile();
  fs.Put(kUserFile, users);
  fs.Put(kPreviousDayFile, users);
  ChampionRecord champions;
  champions.SetAllTimeChampionName("MARY JONES");
  fs.Put(kChampionFile, std::string(champions.bytes().begin(), champions.bytes().end()));
  fs.Put(kTopTenFile, std::string(kTopTenEntryLength * kTopTenRanks, '\0'));
}

// With nobody to answer, every question is declined: only a page may be written.
void CheckRun(const std::vector<std::string>& arguments) {
  MemoryFileSystem fs;
  FillFolder(fs);
  auto before = fs.Contents();
  testing::FakeConsole console;
  NoEditor editor;
  const int status = RunKvmaint(arguments, fs, console, editor);
  Require(status == 0, "a command that meets no failure ends with status 0");
  Require(console.err().empty(), "a command that meets no failure writes no error");
  auto after = fs.Contents();
  // FillFolder puts no exchange file, so one found afterwards was written by the command and is
  // left out of the comparison. Erasing a name that is absent does nothing.
  after.erase(kExchangeFile);
  Require(after == before, "an unanswered command changes no data file");
}

}  // namespace

}  // namespace kvmaint::fuzzing

// The text is checked before the choice made from it, and the command runs last. CheckRun gets the
// raw arguments, not the text, so the run covers the whole way from the command line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kvmaint;
  using namespace kvmaint::fuzzing;
  const std::vector<std::string> arguments =
      SplitArguments(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string text = MakeCommandText(arguments);
  CheckCommandText(text);
  const ChosenCommand chosen = ChooseCommand(text);
  CheckChoice(text, chosen);
  if (!IsEdit(chosen.kind)) {
    CheckRun(arguments);
  }
  return 0;
}
