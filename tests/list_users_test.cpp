/*
 * Runs the tool in throwaway folders and compares what it prints, byte for byte, with text built
 * by the helpers in listing.h. The tests write a user file or leave it out, run one command and
 * look at its output, some also at the exit status or the folder afterwards. Runs go through
 * RunBinary, except where a file must refuse writing: that needs the file system options
 * RunInProcess takes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace std::string_literals;

#include "data/data_files.h"
#include "listing.h"
#include "support/run.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::Bytes;
using testing::kHeader;
using testing::Lines;
using testing::MakeUser;
using testing::Row;
using testing::Rows;
using testing::RunBinary;
using testing::TempFolder;
using testing::UserFile;

// Into a pipe nobody pages: one header, every record, no prompt and no key read.
TEST(ListUsers, ListsEveryRecordUnpausedIntoAPipe) {
  // On a terminal 19 records pause once and 37 twice, so paging that leaked into a pipe would show
  // here as an extra header or prompt.
  for (int records : {19, 37}) {
    SCOPED_TRACE(records);
    TempFolder folder;
    folder.Write(kUserFile, UserFile(records));
    auto result = RunBinary(folder.path(), {"list"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Banner() + kHeader + Rows(1, records));
    EXPECT_EQ(result.err, "");
  }
}

TEST(ListUsers, ShowsNamesAsStoredAndSkipsAPartialRecord) {
  TempFolder folder;
  UserRecord nuls;  // never written: 30 NUL bytes as its name
  UserRecord padded = MakeUser("  ANNA");
  // A record is 308 bytes, so the 307 at the end fall one short of a third and must not be listed
  // as Record #03.
  folder.Write(kUserFile, Bytes(std::vector<UserRecord>{nuls, padded}) + std::string(307, 'x'));
  // The command in capitals with a needless extra word still gives the plain listing.
  auto result = RunBinary(folder.path(), {"LIST", "FOO"});
  // Names come out raw: the NUL bytes are neither dropped nor turned into spaces, and ANNA's two
  // leading spaces follow the two that separate number and name.
  EXPECT_EQ(result.out, Banner() + kHeader +
                            Lines({"Record #01  " + std::string(30, '\0'),
                                   "Record #02    ANNA                        "}));
}

TEST(ListUsers, NumbersFromOneHundredShowAllDigits) {
  TempFolder folder;
  folder.Write(kUserFile, UserFile(123));
  // At eighteen to a page 123 records would pause six times, so there is a space for each pause,
  // should one be made.
  auto result = RunBinary(folder.path(), {"list"}, std::string(6, ' '));
  EXPECT_NE(result.out.find(Row(100)), std::string::npos);
  EXPECT_NE(result.out.find(Row(123)), std::string::npos);
}

TEST(ListUsers, AMissingUserFileIsCreatedEmpty) {
  TempFolder folder;
  auto result = RunBinary(folder.path(), {"list"});
  EXPECT_EQ(result.out, Banner() + kHeader);
  EXPECT_EQ(folder.Read(kUserFile), "");
}

// A missing user file that the folder does not let its user make: the failure is the create,
// for the system's reason, whichever command wanted the file.
TEST(ListUsers, AMissingUserFileThatCannotBeMadeIsAFailedCreate) {
  const std::vector<std::vector<std::string>> kCommands = {
      {"list"}, {"export", "ann"}, {"delete", "ann"}};
  for (const auto& arguments : kCommands) {
    SCOPED_TRACE(arguments.front());
    TempFolder folder;
    // Mode 0555 lets the folder be read and entered, but no file be made in it.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0555));
    // A skip leaves the whole test, so the remaining commands are not tried either.
    if (const std::string why = testing::WhyUserCannotRunIn(folder.path()); !why.empty()) {
      GTEST_SKIP() << why;
    }
    // Permission bits do not hold back root, hence the run under an unprivileged user.
    auto result = RunBinary(folder.path(), arguments, "", {}, testing::kUnprivilegedUser);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kvmaint: cannot create KARVELON.DAT: Permission denied\n");
    EXPECT_TRUE(folder.Snapshot().empty());
  }
}

TEST(ListUsers, ReadsAUserFileThatRefusesWriting) {
  TempFolder folder;
  folder.Write(kUserFile, UserFile(2));
  testing::FaultyFileSystem::Options options;
  options.read_only = {kUserFile};
  auto result = testing::RunInProcess(folder, {"list"}, "", options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, Banner() + kHeader + Rows(1, 2));
}

TEST(Usage, NoCommandShowsTheBannerAndTheUsageScreen) {
  const std::string dashes(65, '-');
  const std::string usage = Lines({
      "",
      "Usage For KVMAINT Utility",
      dashes,
      "   KVMAINT LIST              (List User's Name's To Screen)",
      "   KVMAINT EXPORT User Name  (Exports User's Full Record) ",
      "   KVMAINT EXPORT CHAMPION   (Exports Monthly Champions Record)",
      "   KVMAINT EXPORT TOP-TEN    (Exports Top-Ten Champions Records)",
      "   KVMAINT IMPORT            (Import Record From EXPORT.TXT)",
      "   KVMAINT RESET  User Name  (Reset Record To Previous Day)",
      "   KVMAINT DELETE User Name  (Delete User's Record)",
      "   KVMAINT EDIT   User Name  (Edit A Record In Your Editor)",
      "   KVMAINT CHECK             (Check The Game's Data Files)",
      "   KVMAINT RESTORE           (Undo The Last Delete)",
      dashes,
      "           Where: 'User Name' Is The Name To Work With.",
      "          All Records Are Exported To A EXPORT.TXT File.",
      dashes,
      "",
  });
  TempFolder folder;
  // No words, a blank user name and an unknown command all end at the same screen with status 0.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{}, {"export", "  "}, {"nothing"}}) {
    auto result = RunBinary(folder.path(), words);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Banner() + usage);
  }
  // All three runs share the folder, so one look at the end covers them: unlike LIST, the usage
  // screen creates no user file.
  EXPECT_TRUE(folder.Snapshot().empty());
}

}  // namespace
}  // namespace kvmaint
