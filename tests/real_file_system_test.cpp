// What the real file system does to the commands where its answers matter: links, names taken.
// A run as another user and a full disk are in real_file_system_posix_test.cpp.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "data/data_files.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::Bytes;
using testing::Lines;
using testing::MakeUser;
using testing::RunBinary;
using testing::RunResult;
using testing::TempFolder;

using Files = std::map<std::string, std::string>;

std::string ThreePlayers() {
  return Bytes<UserRecord>(
      {MakeUser("ANN LEE", 1), MakeUser("JOHN SMITH", 2), MakeUser("MARY JONES", 3)});
}

void Symlink(const std::string& target, const std::string& path) {
  std::error_code error;
  std::filesystem::create_symlink(target, path, error);
  ASSERT_FALSE(error) << "symbolic link " << path << ": " << error.message();
}

// The page of a player, as an export of these players writes it.
std::string UserPage(const std::string& players, const std::vector<std::string>& export_words) {
  TempFolder scratch;
  scratch.Write(kUserFile, players);
  EXPECT_EQ(RunBinary(scratch.path(), export_words).status, 0);
  return scratch.Read("EXPORT.TXT");
}

TEST(Links, NoDataFileIsCreatedThroughALinkThatPointsNowhere) {
  struct Case {
    const char* what;
    std::string link;  // the data file that is a link into another folder, to nothing
    std::vector<std::string> command;
    std::string keys;  // the answer, for a command that asks before it opens the file
    Files others;
  };
  const Case cases[] = {
      {"list", kUserFile, {"list"}, "", {}},
      {"export", kUserFile, {"export", "ann", "lee"}, "", {}},
      {"import, after its question",
       kUserFile,
       {"import"},
       "y",
       {{"EXPORT.TXT", UserPage(ThreePlayers(), {"export", "ann", "lee"})}}},
      {"reset, after its question",
       kUserFile,
       {"reset", "ann", "lee"},
       "y",
       {{kPreviousDayFile, ThreePlayers()}}},
      {"champion export", kChampionFile, {"export", "champion"}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TempFolder elsewhere;
    for (const auto& [name, bytes] : c.others) {
      folder.Write(name, bytes);
    }
    const std::string target = elsewhere.PathOf("GONE.DAT");
    Symlink(target, folder.PathOf(c.link));
    const Files before = folder.Snapshot();
    const RunResult result = RunBinary(folder.path(), c.command, c.keys);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kvmaint: cannot create " + c.link + ": it is a link to " + target +
                              ", which does not exist\n");
    EXPECT_EQ(folder.Snapshot(), before);
    EXPECT_FALSE(elsewhere.Has("GONE.DAT"));
  }
}

TEST(Links, WritesGoThroughALinkToAnExistingFile) {
  TempFolder folder;
  folder.Write("REAL.DAT", ThreePlayers());
  Symlink("REAL.DAT", folder.PathOf(kUserFile));
  std::string yesterday = ThreePlayers();
  yesterday.replace(0, 308, Bytes<UserRecord>({MakeUser("ANN LEE", 9)}));
  folder.Write(kPreviousDayFile, yesterday);
  const RunResult result = RunBinary(folder.path(), {"reset", "ann", "lee"}, "y");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(folder.Read("REAL.DAT"), yesterday);
  EXPECT_EQ(folder.Snapshot().at(kUserFile), "-> REAL.DAT");
}

TEST(Links, ADeletionRefusesAUserFileThatIsALink) {
  struct Case {
    const char* what;
    std::string target;
  };
  // A link to the backup would become a link to itself, and the backup the only user file.
  const Case cases[] = {{"to the backup", kBackupFile}, {"to nothing", "NOWHERE.DAT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kBackupFile, ThreePlayers());
    Symlink(c.target, folder.PathOf(kUserFile));
    const Files before = folder.Snapshot();
    const RunResult result = RunBinary(folder.path(), {"delete", "john", "smith"});
    testing::ExpectRun(result,
                       {"", "Opening KARVELLON's KARVELON.DAT File.", "",
                        "KARVELON.DAT Is A Link To " + c.target + ", Not The User File Itself.", "",
                        "Delete Aborted, Nothing Changed."});
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

TEST(TemporaryFiles, AreCreatedOnlyUnderNamesNothingHas) {
  TempFolder folder;
  folder.Write("TAKEN.~TX", "someone's");
  std::unique_ptr<FileSystem> fs = MakeRealFileSystem(folder.path());
  EXPECT_EQ(fs->CreateNew("TAKEN.~TX", "EXPORT.TXT"), nullptr);
  EXPECT_EQ(folder.Read("TAKEN.~TX"), "someone's");
  // A link to nothing is a name taken as well: nothing is created through it.
  if (testing::SymbolicLinksCanBeMade()) {
    Symlink(folder.PathOf("NOWHERE"), folder.PathOf("LINKED.~TX"));
    EXPECT_EQ(fs->CreateNew("LINKED.~TX", "EXPORT.TXT"), nullptr);
    EXPECT_FALSE(folder.Has("NOWHERE"));
  }
  EXPECT_NE(fs->CreateNew("FREE.~TX", "EXPORT.TXT"), nullptr);

  const std::regex dos_name("[A-Z0-9]{8}\\.~TX");
  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) {
    TemporaryFile temporary = CreateTemporaryFile(*fs, ".~tx", "EXPORT.TXT");
    EXPECT_TRUE(std::regex_match(temporary.name, dos_name)) << temporary.name;
    names.insert(temporary.name);
  }
  EXPECT_EQ(names.size(), 100u);
}

}  // namespace
}  // namespace kvmaint
