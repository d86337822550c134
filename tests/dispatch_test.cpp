/*
 * Pins down how the words of a command line turn into one command. MakeCommandText joins the words
 * into a single upper-case text, and ChooseCommand then searches that text for a keyword and forms
 * the argument from what follows it. The table test runs the two in that order, so a row checks
 * their combined result, while the last test checks the joined text alone.
 */
#include <gtest/gtest.h>

#include "entry/dispatch.h"

namespace kvmaint {
namespace {

struct DispatchCase {
  std::vector<std::string> words;
  CommandKind kind;
  // Expected text after the keyword, without its outer blanks; empty for kinds that take no
  // argument, such as LIST and IMPORT.
  std::string argument;
};

TEST(Dispatch, ChoosesTheFirstKeywordInTableOrderAndFormsItsArgument) {
  using K = CommandKind;
  // A keyword counts wherever it stands in the text, even inside a word, and table order decides,
  // not position. DELETE PRESET holds both DELETE and RESET; RESET is looked for first and nothing
  // follows it, so the row expects kReset with an empty argument. CREDITS holds EDIT and leaves S.
  const DispatchCase cases[] = {
      {{}, K::kUsage, ""},
      {{"HELLO"}, K::kUsage, ""},
      {{"list"}, K::kList, ""},
      {{"LISTING"}, K::kList, ""},
      {{"XLIST"}, K::kList, ""},
      {{"LIST", "FOO"}, K::kList, ""},
      {{"Export", "Champ"}, K::kExportChampions, ""},
      {{"EXPORT", "CHAMPION"}, K::kExportChampions, ""},
      {{"export", "top-ten"}, K::kExportTopTen, ""},
      {{"EXPORT", "TOPTEN"}, K::kExportTopTen, ""},
      {{"EXPORT"}, K::kUsage, ""},
      {{"EXPORT", "   "}, K::kUsage, ""},
      {{"EXPORT", "CHAMPIONS"}, K::kExportUser, "CHAMPIONS"},
      {{"EXPORT", "TOP", "TEN"}, K::kExportUser, "TOP TEN"},
      {{"EXPORT", "CHAMPION", "X"}, K::kExportUser, "CHAMPION X"},
      {{"EXPORT", "  JOHN  SMITH  "}, K::kExportUser, "JOHN  SMITH"},
      {{"EXPORTSMITH"}, K::kExportUser, "SMITH"},
      {{"export", "john", "smith"}, K::kExportUser, "JOHN SMITH"},
      {{"EXPORT", "\tJOHN"}, K::kExportUser, "\tJOHN"},
      {{"RESET"}, K::kReset, ""},
      {{"RESET", "MARY"}, K::kReset, "MARY"},
      {{"DELETE"}, K::kDelete, ""},
      {{"DELETE", "PRESET"}, K::kReset, ""},
      {{"DELETE", "EXPORTER"}, K::kExportUser, "ER"},
      {{"EXPORT", "SIMPORTER"}, K::kImport, ""},
      {{"IMPORT", "FOO"}, K::kImport, ""},
      {{"  \t import"}, K::kImport, ""},
      {{"DELETE", "J\xC9R\xD4ME"}, K::kDelete, "J\xC9R\xD4ME"},  // bytes from 0x80 stay
      {{"EDIT", "CHAMPION"}, K::kEditChampions, ""},
      {{"edit", "topten"}, K::kEditTopTen, ""},
      {{"EDIT", "JOHN", "SMITH"}, K::kEditUser, "JOHN SMITH"},
      {{"EDIT"}, K::kUsage, ""},
      {{"CREDITS"}, K::kEditUser, "S"},
      {{"EDITOR"}, K::kEditUser, "OR"},
      {{"EDIT", "LIST"}, K::kList, ""},  // any of the first five wins over EDIT
      {{"EDIT", "EXPORT", "X"}, K::kExportUser, "X"},
      {{"--version"}, K::kUsage, ""},  // the entry answers it before dispatching
      {{"check"}, K::kCheck, ""},
      {{"CHECK", "JOHN"}, K::kCheck, ""},  // the argument is ignored
      {{"precheck"}, K::kCheck, ""},       // showed the usage screen before CHECK
      {{"RESTORE"}, K::kRestore, ""},
      {{"help", "restore"}, K::kRestore, ""},  // showed the usage screen before RESTORE
      {{"CHECK", "RESTORE"}, K::kCheck, ""},   // CHECK is looked for first
      {{"CHECKLIST"}, K::kList, ""},           // any of the first six wins over the two
      {{"EDIT", "CHECK"}, K::kEditUser, "CHECK"},
      {{"RESTORE", "EXPORT", "X"}, K::kExportUser, "X"},
      {{"DELETE", "RESTORED"}, K::kDelete, "RESTORED"},
  };
  for (const DispatchCase& c : cases) {
    std::string text = MakeCommandText(c.words);
    // All rows fail at the same source lines, so the trace is what tells which row it was.
    SCOPED_TRACE("command text [" + text + "]");
    ChosenCommand chosen = ChooseCommand(text);
    // Compared as int so that a failure prints plain numbers.
    EXPECT_EQ(static_cast<int>(chosen.kind), static_cast<int>(c.kind));
    EXPECT_EQ(chosen.argument, c.argument);
  }
}

TEST(Dispatch, CommandTextJoinsWordsAndUpperCasesOnlyAsciiLetters) {
  // Blanks and tabs go only from the front; the trailing blank stays, and so does the byte 0xE9.
  EXPECT_EQ(MakeCommandText({"  \tlist", "a\xE9z", "x "}), "LIST A\xE9Z X ");
  EXPECT_EQ(MakeCommandText({" \t "}), "");
  // No cut at the 126 characters of a DOS command line.
  EXPECT_EQ(MakeCommandText({"export", std::string(200, 'a')}).size(), 207u);
}

}  // namespace
}  // namespace kvmaint
