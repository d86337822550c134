/*
 * Runs the built tool in temporary folders whose file names differ in letter case, and checks its
 * status, its console text and the bytes it leaves. A folder is a map from name to bytes: Fill
 * writes it, RunBinary works on it, and Snapshot reads it back for comparison. The main table uses
 * a second run on upper-case names as its oracle, while the other tables state their results
 * outright. Some cases put names that differ only in case side by side, so the temporary folder
 * needs a case-sensitive file system. The last test covers the version argument.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/records.h"
#include "platform/file_names.h"
#include "support/run.h"
#include "support/temp_folder.h"
#include "version.h"

namespace kvmaint::testing {
namespace {

using Files = std::map<std::string, std::string>;
using Names = std::map<std::string, std::string>;  // upper-case name -> name as stored

// The seed goes up by one per name: three names from seed 1 get 1, 2 and 3. A later part of a list
// can therefore be rebuilt by starting at the seed of its first name.
std::string Users(const std::vector<std::string>& names, int seed) {
  std::vector<UserRecord> users;
  for (const std::string& name : names) {
    users.push_back(MakeUser(name, seed++));
  }
  return Bytes(users);
}

// Both files hold the same players in the same order, with seeds 1 to 3 here and 7 to 9 below, so
// the bytes alone show which file a record came from.
const std::string kToday = Users({"JOHN SMITH", "MARY JONES", "PETER BROWN"}, 1);
const std::string kYesterday = Users({"JOHN SMITH", "MARY JONES", "PETER BROWN"}, 7);

// Gives each file the name it is stored under; a name without an entry in the map stays as it is.
// This is how a newly made file is expected to be upper-case. Two names mapped to one stored name
// would leave only the later file's bytes.
Files Renamed(const Files& files, const Names& names) {
  Files renamed;
  for (const auto& [name, bytes] : files) {
    auto stored = names.find(name);
    renamed[stored == names.end() ? name : stored->second] = bytes;
  }
  return renamed;
}

std::set<std::string> NamesOf(const Files& files) {
  std::set<std::string> names;
  for (const auto& entry : files) {
    names.insert(entry.first);
  }
  return names;
}

void Fill(const TempFolder& folder, const Files& files) {
  for (const auto& [name, bytes] : files) {
    folder.Write(name, bytes);
  }
}

// A page as the tool exports it from a folder of upper-case names.
std::string ExportedPage(const Files& files, const std::vector<std::string>& arguments) {
  TempFolder folder;
  Fill(folder, files);
  // EXPECT and not ASSERT, because a failed ASSERT returns without a value, which does not compile
  // in a function returning a string.
  EXPECT_EQ(RunBinary(folder.path(), arguments).status, 0);
  return folder.Read("EXPORT.TXT");
}

struct StoredNameCase {
  const char* title;
  Files upper_case_folder;  // the folder as the tool itself would name it
  // May also name files that do not exist yet, such as the backup a deletion makes; those entries
  // only matter when the result is compared.
  Names stored;             // how the game folder names those files instead
  std::vector<std::string> arguments;
  std::string keys;
  std::set<std::string> files_after;
  // Keeps a case from passing when the command does nothing in both folders alike.
  bool changes_files;
};

// A folder with files in any case must give the same console text and the same bytes as the
// folder with upper-case names, the files keeping the names they have and new ones upper-case.
TEST(FileNames, CommandsUseTheFilesUnderTheNamesTheyAreStoredUnder) {
  // Mary's record on this page has seed 8, while today's file holds her with seed 2, so importing
  // it really changes the user file.
  const std::string user_page =
      ExportedPage({{"KARVELON.DAT", kYesterday}}, {"export", "mary jones"});
  const StoredNameCase cases[] = {
      {"list",
       {{"KARVELON.DAT", kToday}},
       {{"KARVELON.DAT", "karvelon.dat"}},
       {"list"},
       "",
       {"karvelon.dat"},
       false},
      {"export of a player",
       {{"KARVELON.DAT", kToday}},
       {{"KARVELON.DAT", "karvelon.dat"}},
       {"export", "mary jones"},
       "",
       {"karvelon.dat", "EXPORT.TXT"},
       true},
      {"delete keeps the backup beside the user file",
       {{"KARVELON.DAT", kToday}},
       {{"KARVELON.DAT", "karvelon.dat"}, {"KARVELON.OLD", "karvelon.old"}},
       {"delete", "mary jones"},
       "y",
       {"karvelon.dat", "karvelon.old"},
       true},
      {"delete in mixed case",
       {{"KARVELON.DAT", kToday}},
       {{"KARVELON.DAT", "Karvelon.Dat"}, {"KARVELON.OLD", "Karvelon.Old"}},
       {"delete", "john smith"},
       "y",
       {"Karvelon.Dat", "Karvelon.Old"},
       true},
      {"delete replaces an earlier backup",
       {{"KARVELON.DAT", kToday}, {"KARVELON.OLD", kYesterday}},
       {{"KARVELON.DAT", "karvelon.dat"}, {"KARVELON.OLD", "karvelon.old"}},
       {"delete", "peter brown"},
       "y",
       {"karvelon.dat", "karvelon.old"},
       true},
      {"import of a lower-case exchange file",
       {{"KARVELON.DAT", kToday}, {"EXPORT.TXT", user_page}},
       {{"KARVELON.DAT", "karvelon.dat"}, {"EXPORT.TXT", "export.txt"}},
       {"import"},
       "y",
       {"karvelon.dat", "export.txt"},
       true},
      {"reset from a lower-case copy",
       {{"KARVELON.DAT", kToday}, {"KARVELON.$$$", kYesterday}},
       {{"KARVELON.DAT", "karvelon.dat"}, {"KARVELON.$$$", "karvelon.$$$"}},
       {"reset", "john smith"},
       "y",
       {"karvelon.dat", "karvelon.$$$"},
       true},
      {"export replaces a lower-case exchange file in place, a missing file is made upper-case",
       {{"KARVELON.DAT", kToday}, {"EXPORT.TXT", user_page}},
       {{"KARVELON.DAT", "karvelon.dat"}, {"EXPORT.TXT", "export.txt"}},
       {"export", "champion"},
       "",
       {"karvelon.dat", "export.txt", "KARVELON.CHP"},
       true},
  };
  for (const StoredNameCase& c : cases) {
    SCOPED_TRACE(c.title);
    TempFolder reference;
    TempFolder game;
    Fill(reference, c.upper_case_folder);
    Fill(game, Renamed(c.upper_case_folder, c.stored));
    RunResult expected = RunBinary(reference.path(), c.arguments, c.keys);
    RunResult result = RunBinary(game.path(), c.arguments, c.keys);
    // Needed beside the comparison: two runs that fail in the same way would otherwise agree.
    EXPECT_EQ(expected.status, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The text is the same although the stored names differ, so the console keeps to the
    // upper-case names.
    EXPECT_EQ(result.out, expected.out);
    Files after = game.Snapshot();
    EXPECT_EQ(after != Renamed(c.upper_case_folder, c.stored), c.changes_files);
    EXPECT_EQ(NamesOf(after), c.files_after);
    // The reference folder's result, put through the same map, must match byte for byte. An
    // exported EXPORT.TXT without an entry is thus expected in upper case.
    EXPECT_EQ(after, Renamed(reference.Snapshot(), c.stored));
  }
}

TEST(FileNames, TheUpperCaseNameWinsOverOtherCases) {
  // Seeds 2 and 3 are those of Mary and Peter in today's file, so these are its bytes once John's
  // record, seed 1, is gone.
  const std::string remaining = Users({"MARY JONES", "PETER BROWN"}, 2);
  const struct {
    Files before;
    Files after;
  } cases[] = {
      {{{"KARVELON.DAT", kToday}, {"karvelon.dat", kYesterday}, {"Karvelon.dat", kYesterday}},
       {{"KARVELON.DAT", remaining},
        {"KARVELON.OLD", kToday},
        {"karvelon.dat", kYesterday},
        {"Karvelon.dat", kYesterday}}},
      // The backup of a lower-case user file replaces the one earlier backup of that name.
      {{{"karvelon.dat", kToday}, {"KARVELON.OLD", kYesterday}, {"Karvelon.Old", kYesterday}},
       {{"karvelon.dat", remaining}, {"KARVELON.OLD", kToday}, {"Karvelon.Old", kYesterday}}},
  };
  for (const auto& c : cases) {
    // The map sorts upper-case letters before lower-case ones, so the two cases are labelled
    // KARVELON.DAT and KARVELON.OLD.
    SCOPED_TRACE(c.before.begin()->first);
    TempFolder folder;
    Fill(folder, c.before);
    RunResult result = RunBinary(folder.path(), {"delete", "john smith"}, "y");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Comparing the whole folder also shows that the files in other cases are untouched and that
    // no temporary file is left.
    EXPECT_EQ(folder.Snapshot(), c.after);
  }
}

struct SeveralMatchesCase {
  Files folder;
  std::vector<std::string> arguments;
  // The names the error must list, so that the user can tell which files compete.
  std::vector<std::string> named;
};

// With several candidates and none of them all upper-case, the tool must not pick one. The last
// two cases have a user file that is found without doubt, and only the exchange file or the
// previous copy is ambiguous.
TEST(FileNames, SeveralMatchesWithoutTheUpperCaseNameStopTheCommand) {
  const std::string page = ExportedPage({{"KARVELON.DAT", kToday}}, {"export", "john smith"});
  const SeveralMatchesCase cases[] = {
      {{{"karvelon.dat", kToday}, {"Karvelon.dat", kYesterday}},
       {"list"},
       {"karvelon.dat", "Karvelon.dat"}},
      {{{"karvelon.dat", kToday}, {"KARVELON.dat", kYesterday}},
       {"delete", "john smith"},
       {"karvelon.dat", "KARVELON.dat"}},
      {{{"KARVELON.DAT", kToday}, {"export.txt", page}, {"Export.Txt", page}},
       {"import"},
       {"export.txt", "Export.Txt"}},
      {{{"karvelon.dat", kToday}, {"karvelon.$$$", kYesterday}, {"Karvelon.$$$", kToday}},
       {"reset", "john smith"},
       {"karvelon.$$$", "Karvelon.$$$"}},
  };
  for (const SeveralMatchesCase& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    TempFolder folder;
    Fill(folder, c.folder);
    RunResult result = RunBinary(folder.path(), c.arguments);
    EXPECT_EQ(result.status, 1);
    // The refusal is a single line that names all the candidates.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    for (const std::string& name : c.named) {
      EXPECT_NE(result.err.find(name), std::string::npos) << name << " in " << result.err;
    }
    EXPECT_EQ(folder.Snapshot(), c.folder);
  }
}

// The expected values follow the replaced extension letter by letter: in Karvelon.Dat the D makes
// the O upper-case, and "at" makes "ld" lower-case. Characters without case, such as ~ and $, stay
// as they are. Only what follows the last dot is replaced, and a name without an extension gets
// the new one as given.
TEST(FileNames, SiblingNameTakesTheCaseOfTheExtensionItReplaces) {
  struct {
    const char* name;
    const char* extension;
    const char* sibling;
  } const cases[] = {
      {"KARVELON.DAT", ".OLD", "KARVELON.OLD"}, {"karvelon.dat", ".OLD", "karvelon.old"},
      {"Karvelon.Dat", ".OLD", "Karvelon.Old"}, {"karvelon.DAT", ".OLD", "karvelon.OLD"},
      {"karvelon.dat", ".~DA", "karvelon.~da"}, {"karvelon.dat", ".$$$", "karvelon.$$$"},
      {"KARVELON", ".OLD", "KARVELON.OLD"},     {"game.v2.dat", ".OLD", "game.v2.old"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SiblingName(c.name, c.extension), c.sibling) << c.name << " " << c.extension;
  }
}

// The argument counts only when it stands alone and matches exactly; another case, a leading space
// or a further word brings up the user record screen instead, still with status 0.
TEST(Version, OnlyTheWholeCommandLineVersionPrintsIt) {
  struct {
    std::vector<std::string> arguments;
    bool prints_version;
  } const cases[] = {
      {{"--version"}, true},       {{"--VERSION"}, false},         {{"--version", "x"}, false},
      {{"x", "--version"}, false}, {{" --version"}, false},        {{"-v"}, false},
      {{"--help"}, false},         {{"--version", "list"}, false},
  };
  const std::string version_line = std::string("kvmaint ") + kVersion + "\n";
  for (const auto& c : cases) {
    // The size is tested first because some cases have a single argument, and index 1 would then
    // be out of range.
    SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    TempFolder folder;
    RunResult result = RunBinary(folder.path(), c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    if (c.prints_version) {
      EXPECT_EQ(result.out, version_line);
      EXPECT_TRUE(folder.Snapshot().empty());
    } else {
      EXPECT_EQ(result.out.find("kvmaint "), std::string::npos);
      EXPECT_NE(result.out.find("KARVELLON User Record"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kvmaint::testing
