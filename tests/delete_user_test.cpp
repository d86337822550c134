/*
 * Runs the delete command on temporary folders and compares the folder's contents, and mostly the
 * printed text, with what a deletion, a refusal or a rollback should give. Some cases go through
 * RunBinary. The others call RunKvmaint, mostly through DeleteInProcess, whose FaultyFileSystem
 * logs its operations and can refuse links, fail one operation or run a hook at one. A test that
 * aims at one operation first makes a run without the fault to learn its number, then repeats the
 * deletion in a fresh folder with the same files, so both runs must make the same operations up to
 * there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "entry/entry.h"
#include "support/fake_console.h"
#include "support/run.h"

namespace kvmaint {
namespace {

using namespace std::string_literals;

using testing::Banner;
using testing::Bytes;
using testing::FakeConsole;
using testing::FaultyFileSystem;
using testing::Lines;
using testing::MakeUser;
using testing::RunBinary;
using testing::TempFolder;
using testing::Words;

using Files = std::map<std::string, std::string>;

// What the deletion prints up to and including its question.
std::string UpToQuestion(const std::string& name, int n) {
  return Lines({"", "Opening KARVELLON's KARVELON.DAT File.", "", "Searching For: " + name, "",
                "Found " + name + " At Record #" + std::to_string(n), "",
                "Delete Record [Y]es / [N]o"});
}

// Printed once the answer is yes and the player is still at the record, before the files are
// switched. A deletion that fails or is refused later has therefore printed it as well, which is
// why it is separate from Deleted().
const std::string kStartOfWork =
    Lines({"", "Naming KARVELON.DAT To KARVELON.OLD", "", "Deleting Record."});

std::string Deleted(const std::string& name) {
  return kStartOfWork + Lines({"", name + "'s Record Has Been Deleted.", "",
                               "KARVELON.OLD Has Been Left For Backup Purposes. If You Have",
                               "Made A Mistake By Deleting This Record You Can Rename The .OLD",
                               "File Which Will Restore All Data. This However MUST BE DONE Before",
                               "Other Records Are Changed Or The Changed Data WILL BE Lost."});
}

const std::string kAborted = Lines({"", "Delete Aborted, Nothing Changed."});

// The number given to MakeUser is the position counted from 1, as size() is read before the push.
// Three names get 1, 2 and 3, even where a name occurs twice.
std::vector<UserRecord> Roster(const std::vector<std::string>& names) {
  std::vector<UserRecord> users;
  for (const std::string& name : names) {
    users.push_back(MakeUser(name, static_cast<int>(users.size()) + 1));
  }
  return users;
}

// n counts from 1, as in the printed "Record #", and must name an existing record, since erase()
// has undefined behaviour at the end. Taking users by value leaves the caller's roster whole.
// Without(Roster(kThree), 2) erases index 1 and leaves ANN LEE and MARY JONES.
std::vector<UserRecord> Without(std::vector<UserRecord> users, int n) {
  users.erase(users.begin() + (n - 1));
  return users;
}

// JOHN SMITH has to stay at record 2: DeleteInProcess asks for him by name, and the expected texts
// and Without() calls give the 2 by hand.
const std::vector<std::string> kThree = {"ANN LEE", "JOHN SMITH", "MARY JONES"};

TEST(DeleteUser, RemovesTheRecordAndKeepsTheFormerFileAsBackup) {
  UserRecord odd_name = MakeUser("", 4);
  // The s suffix keeps the NUL inside the literal: a blank, a NUL and the 8 characters of BOB KING
  // make the 10 bytes copied. The next line clears bytes 10 to 29, so NULs follow the name.
  std::copy_n(" \0BOB KING"s.begin(), 10, odd_name.bytes().begin());
  std::fill_n(odd_name.bytes().begin() + 10, 20, uint8_t{0});
  const std::vector<UserRecord> with_odd_name = {MakeUser("ANN LEE"), odd_name};

  struct Case {
    const char* what;
    std::vector<UserRecord> users;
    std::string command;  // its words
    std::string keys;
    std::string name;  // as the command hands it over, and as the lookup matched it
    int n;
    std::string tail = {};  // a partial record after the whole ones
    Files others = {};      // further files in the folder before the run
  };
  // In "q\r \0HY"s the first five keys answer nothing and print nothing; Y, the sixth, decides.
  // Without the suffix the literal would end after three keys and the run would see the end of
  // input. With the names ANN LEE, blank, BOB KING, blank, an empty name takes record 2 and not 4.
  const Case cases[] = {
      {"first of three", Roster(kThree), "delete ann lee", "Y", "ANN LEE", 1},
      {"middle of three, answered y", Roster(kThree), "DELETE JOHN SMITH", "y", "JOHN SMITH", 2},
      {"last of three, after keys that do not answer", Roster(kThree), "delete mary jones",
       "q\r \0HY"s, "MARY JONES", 3},
      {"the only record", Roster({"JOHN SMITH"}), "delete john smith", "Y", "JOHN SMITH", 1},
      {"first of two with the same name", Roster({"JOHN SMITH", "ANN LEE", "JOHN SMITH"}),
       "delete john smith", "Y", "JOHN SMITH", 1},
      {"stored name with a blank and a NUL before it, NULs after", with_odd_name, "delete bob king",
       "Y", "BOB KING", 2},
      {"empty name: the first blank-named record", Roster({"ANN LEE", "", "BOB KING", ""}),
       "delete", "Y", "", 2},
      {"earlier backup is replaced", Roster(kThree), "delete john smith", "Y", "JOHN SMITH", 2, "",
       Files{{kBackupFile, Bytes(Roster({"OLD PLAYER"}))}}},
      {"partial trailing record stays in the backup only", Roster(kThree), "delete john smith", "Y",
       "JOHN SMITH", 2, std::string(100, 'T')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string before = Bytes(c.users) + c.tail;
    folder.Write(kUserFile, before);
    for (const auto& [name, bytes] : c.others) {
      folder.Write(name, bytes);
    }
    auto result = RunBinary(folder.path(), Words(c.command), c.keys);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Banner() + UpToQuestion(c.name, c.n) + Deleted(c.name));
    // The backup must equal the former bytes, tail included, while the new user file is built from
    // whole records alone. The exact snapshot also shows that no temporary file stays behind.
    EXPECT_EQ(folder.Snapshot(),
              (Files{{kUserFile, Bytes(Without(c.users, c.n))}, {kBackupFile, before}}));
  }
}

TEST(DeleteUser, ChangesNothingWhenDeclinedOrNotFound) {
  struct Case {
    const char* what;
    std::string command;  // its words
    std::string keys;
    bool earlier_backup;
    std::string expected;
  };
  // A key such as x is passed over and the n after it counts. In the two cases without a match the
  // expected text has no question, so their empty keys play no part.
  const Case cases[] = {
      {"answer N", "delete john smith", "N", false, UpToQuestion("JOHN SMITH", 2) + kAborted},
      {"answer n, earlier backup present", "delete john smith", "xn", true,
       UpToQuestion("JOHN SMITH", 2) + kAborted},
      {"end of input answers N", "delete john smith", "", true,
       UpToQuestion("JOHN SMITH", 2) + kAborted},
      {"name not found", "delete nobody", "", true,
       Lines({"", "Opening KARVELLON's KARVELON.DAT File.", "", "Searching For: NOBODY", "",
              "NOBODY Record Not Found."}) +
           kAborted},
      {"empty name and no blank-named record", "delete", "", false,
       Lines({"", "Opening KARVELLON's KARVELON.DAT File.", "", "Searching For: ", "",
              " Record Not Found."}) +
           kAborted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, Bytes(Roster(kThree)) + "partial");
    if (c.earlier_backup) {
      folder.Write(kBackupFile, Bytes(Roster({"OLD PLAYER"})));
    }
    const Files before = folder.Snapshot();
    auto result = RunBinary(folder.path(), Words(c.command), c.keys);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Banner() + c.expected);
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

// Nothing is written beforehand, so the empty KARVELON.DAT in the snapshot comes from the run
// itself. No backup may appear, and status 0 shows that a missing file is not treated as an error.
TEST(DeleteUser, AMissingUserFileIsCreatedEmptyAndNothingIsFound) {
  TempFolder folder;
  auto result = RunBinary(folder.path(), {"delete", "john smith"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            Banner() +
                Lines({"", "Opening KARVELLON's KARVELON.DAT File.", "",
                       "Searching For: JOHN SMITH", "", "JOHN SMITH Record Not Found."}) +
                kAborted);
  EXPECT_EQ(folder.Snapshot(), (Files{{kUserFile, ""}}));
}

uint32_t PermissionBits(const TempFolder& folder, const std::string& name) {
  return static_cast<uint32_t>(std::filesystem::status(folder.PathOf(name)).permissions()) & 07777;
}

class NoEditor : public Editor {
 public:
  void Edit(const std::string&) override { FAIL() << "the deletion runs no editor"; }
};

struct LoggedRun {
  int status;
  std::string out;
  std::string err;
  std::vector<std::string> operations;
};

// The console holds one key, Y, and the name is fixed, so callers prepare a folder where JOHN
// SMITH can be found. The log is read after the run has ended: entry i is operation i + 1, the
// numbering that fail_at and on_operation use.
LoggedRun DeleteInProcess(const TempFolder& folder, FaultyFileSystem::Options options) {
  FaultyFileSystem fs(MakeRealFileSystem(folder.path()), std::move(options));
  FakeConsole console("Y");
  NoEditor editor;
  int status = RunKvmaint({"delete", "john smith"}, fs, console, editor);
  return {status, console.out(), console.err(), fs.log()};
}

TEST(DeleteUser, KeepsThePermissionBitsWithAHardLinkOrACopy) {
  // With no umask a plain create would give 0666, so only a copied mode can give 0640.
  struct NoUmask {
    // The mask can be read through umask() only by setting it, so one call both clears it and
    // saves the former one; decltype does not evaluate its operand. The mask belongs to the whole
    // process, so the destructor restores it for the tests that follow.
    decltype(::umask(0)) saved = ::umask(0);
    ~NoUmask() { ::umask(saved); }
  } no_umask;
  for (bool refuse_links : {false, true}) {
    SCOPED_TRACE(refuse_links ? "links refused: the former file is copied" : "hard link");
    TempFolder folder;
    const std::string before = Bytes(Roster(kThree)) + "partial";
    folder.Write(kUserFile, before);
    std::filesystem::permissions(folder.PathOf(kUserFile), std::filesystem::perms(0640));
    FaultyFileSystem::Options options;
    options.refuse_links = refuse_links;
    LoggedRun run = DeleteInProcess(folder, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // A hard link makes the backup the former file itself, mode included. The new user file, and
    // the backup when it is a copy, are newly created files whose mode has to be set to 0640.
    EXPECT_EQ(PermissionBits(folder, kUserFile), 0640u);
    EXPECT_EQ(PermissionBits(folder, kBackupFile), 0640u);
    EXPECT_EQ(folder.Snapshot(),
              (Files{{kUserFile, Bytes(Without(Roster(kThree), 2))}, {kBackupFile, before}}));
  }
}

// The one failure that comes after the new user file is in place: the backup's rename. Its
// rollback must leave the folder exactly as it was.
TEST(DeleteUser, AFailedRenameOfTheBackupBringsTheOldUserFileBack) {
  // The temporary name between the two fixed parts can differ from run to run, so the ends alone
  // are matched: "rename K3V9Q2ZA.~OL to KARVELON.OLD" would match.
  auto renames_backup = [](const std::string& operation) {
    return operation.starts_with("rename ") && operation.ends_with(".~OL to KARVELON.OLD");
  };
  struct Case {
    const char* what;
    bool refuse_links;
    bool earlier_backup;
  };
  const Case cases[] = {
      {"hard link, earlier backup kept", false, true},
      {"hard link, no earlier backup", false, false},
      {"links refused, earlier backup kept", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto prepare = [&](const TempFolder& folder) {
      folder.Write(kUserFile, Bytes(Roster(kThree)) + "partial");
      if (c.earlier_backup) {
        folder.Write(kBackupFile, Bytes(Roster({"OLD PLAYER"})));
      }
    };
    FaultyFileSystem::Options options;
    options.refuse_links = c.refuse_links;

    TempFolder clean_folder;
    prepare(clean_folder);
    const std::vector<std::string> clean = DeleteInProcess(clean_folder, options).operations;
    auto at = std::find_if(clean.begin(), clean.end(), renames_backup);
    ASSERT_NE(at, clean.end());

    TempFolder folder;
    prepare(folder);
    const Files before = folder.Snapshot();
    // fail_at counts from 1, so an entry at index 8 is operation 9. The clean run had the same
    // files and the same link setting, which keeps the numbers equal.
    options.fail_at = static_cast<int>(at - clean.begin()) + 1;
    LoggedRun run = DeleteInProcess(folder, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("kvmaint: cannot rename ") &&
                run.err.ends_with(".~OL to KARVELON.OLD: Permission denied\n"))
        << run.err;
    EXPECT_EQ(run.out, Banner() + UpToQuestion("JOHN SMITH", 2) + kStartOfWork);
    EXPECT_EQ(folder.Snapshot(), before);
  }
}

// The index (from 1) of the first operation of a clean deletion that `matches`.
int FirstOperation(const Files& files, bool (*matches)(const std::string&)) {
  TempFolder folder;
  for (const auto& [name, bytes] : files) {
    folder.Write(name, bytes);
  }
  const std::vector<std::string> clean = DeleteInProcess(folder, {}).operations;
  auto at = std::find_if(clean.begin(), clean.end(), matches);
  // ASSERT_NE needs a function that returns void. With EXPECT_NE the failure is recorded, but the
  // function goes on and returns one past the last operation.
  EXPECT_NE(at, clean.end());
  return static_cast<int>(at - clean.begin()) + 1;
}

// The game writes into the user file at operation k of a deletion.
LoggedRun DeleteWhileTheGameWrites(const TempFolder& folder, int k,
                                   void (*write)(const TempFolder&)) {
  FaultyFileSystem::Options options;
  // The write goes straight to the folder and not through the FaultyFileSystem, so it is not an
  // operation and does not shift the numbers. The hook holds folder by reference and runs within
  // the call below, while the folder still exists.
  options.on_operation = [&folder, k, write](int n) {
    if (n == k) {
      write(folder);
    }
  };
  return DeleteInProcess(folder, options);
}

TEST(DeleteUser, RefusesWhenRecordNNoLongerHoldsThePlayerOnceAnswered) {
  struct Case {
    const char* what;
    void (*write)(const TempFolder&);
  };
  const Case cases[] = {
      {"another player at record 2",
       [](const TempFolder& folder) {
         folder.Write(kUserFile, Bytes(Roster({"ANN LEE", "BOB KING", "MARY JONES"})));
       }},
      {"record 2 gone",
       [](const TempFolder& folder) { folder.Write(kUserFile, Bytes(Roster({"ANN LEE"}))); }},
  };
  // The declined run's operations end at the question; the next one comes after the answer.
  TempFolder declined;
  declined.Write(kUserFile, Bytes(Roster(kThree)));
  FakeConsole no("N");
  FaultyFileSystem counting(MakeRealFileSystem(declined.path()), {});
  NoEditor editor;
  ASSERT_EQ(RunKvmaint({"delete", "john smith"}, counting, no, editor), 0);
  const int after_answer = counting.operations() + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(kUserFile, Bytes(Roster(kThree)));
    LoggedRun run = DeleteWhileTheGameWrites(folder, after_answer, c.write);
    const Files written = [&] {
      TempFolder expected;
      c.write(expected);
      return expected.Snapshot();
    }();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // kStartOfWork is missing here because this check comes before the work starts; a change
    // noticed later, as in the next test, does follow it.
    EXPECT_EQ(run.out, Banner() + UpToQuestion("JOHN SMITH", 2) +
                           Lines({"", "Record #2 Of KARVELON.DAT No Longer Belongs To JOHN SMITH.",
                                  "", "Delete Aborted, Nothing Changed."}));
    EXPECT_EQ(folder.Snapshot(), written);
  }
}

bool StartsTheNewUserFile(const std::string& operation) {
  return operation.starts_with("create KARVELON.DAT ");
}

// Once the new user file is complete, just before the former one gets its second name.
bool LinksTheFormerUserFile(const std::string& operation) {
  return operation.starts_with("link ");
}

// While the deletion copies the user file and until the switch, the game writes: every such
// write must stop the deletion, or the switch would lose it.
TEST(DeleteUser, RefusesWhenTheUserFileChangedWhileItWasCopied) {
  struct Case {
    const char* what;
    bool (*at)(const std::string& operation);
    void (*write)(const TempFolder&);
  };
  // Together the cases rule out simple checks: the first keeps the size, so comparing sizes is not
  // enough; the second keeps the bytes, so comparing contents is not enough and the file's
  // identity counts. The fourth changes the record after it was checked and before it is copied.
  const Case cases[] = {
      {"a score changed in place, same size", LinksTheFormerUserFile,
       [](const TempFolder& folder) {
         std::vector<UserRecord> users = Roster(kThree);
         users[2].SetDailyScore(5, 777);
         folder.Write(kUserFile, Bytes(users));
       }},
      {"the same bytes under a new file", LinksTheFormerUserFile,
       [](const TempFolder& folder) {
         folder.Write("NEW.DAT", Bytes(Roster(kThree)));
         std::filesystem::rename(folder.PathOf("NEW.DAT"), folder.PathOf(kUserFile));
       }},
      {"a player added", LinksTheFormerUserFile,
       [](const TempFolder& folder) {
         folder.Write(kUserFile, Bytes(Roster({"ANN LEE", "JOHN SMITH", "MARY JONES", "NEW ONE"})));
       }},
      // Checked once answered, changed before the copy reads it.
      {"another player at record 2", StartsTheNewUserFile,
       [](const TempFolder& folder) {
         folder.Write(kUserFile, Bytes(Roster({"ANN LEE", "BOB KING", "MARY JONES"})));
       }},
  };
  for (bool refuse_links : {false, true}) {
    SCOPED_TRACE(refuse_links ? "links refused" : "hard links");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // k is found with links allowed and serves both settings, because a refusal first shows at
      // the link request itself and the operations before it are the same.
      const int k = FirstOperation({{kUserFile, Bytes(Roster(kThree))}}, c.at);
      TempFolder folder;
      folder.Write(kUserFile, Bytes(Roster(kThree)));
      FaultyFileSystem::Options options;
      options.refuse_links = refuse_links;
      options.on_operation = [&folder, k, &c](int n) {
        if (n == k) {
          c.write(folder);
        }
      };
      LoggedRun run = DeleteInProcess(folder, options);
      TempFolder expected;
      c.write(expected);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, Banner() + UpToQuestion("JOHN SMITH", 2) + kStartOfWork +
                             Lines({"",
                                    "KARVELON.DAT Changed While Deleting, Nothing Changed. "
                                    "Run It Again."}));
      EXPECT_EQ(folder.Snapshot(), expected.Snapshot());
    }
  }
}

TEST(DeleteUser, NamesAndKeepsAFormerUserFileThatAnInterruptedDeletionLeft) {
  TempFolder folder;
  const std::string before = Bytes(Roster(kThree));
  // The expected text lists these in name order and before the opening of the user file. No line
  // mentions the .~DA file, yet it is missing from the expected folder: it is removed in silence.
  const Files leftovers = {{"KARVELON.~OL", Bytes(Roster({"OLD PLAYER"}))},
                           {"Q7Z0P1MX.~OL", "the only copy of a backup"}};
  folder.Write(kUserFile, before);
  folder.Write("K3V9Q2ZA.~DA", "half a new user file");
  for (const auto& [name, bytes] : leftovers) {
    folder.Write(name, bytes);
  }
  auto result = RunBinary(folder.path(), {"delete", "ann", "lee"}, "Y");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::string kept =
      " Left By An Interrupted Deletion Or Restore: It May Hold The Only Copy Of A Backup.";
  EXPECT_EQ(result.out,
            Banner() +
                Lines({"", "Kept KARVELON.~OL," + kept, "", "Kept Q7Z0P1MX.~OL," + kept, "",
                       "Opening KARVELLON's KARVELON.DAT File.", "", "Searching For: ANN LEE", "",
                       "Found ANN LEE At Record #1", "", "Delete Record [Y]es / [N]o"}) +
                Deleted("ANN LEE"));
  Files expected = leftovers;
  expected[kUserFile] = Bytes(Without(Roster(kThree), 1));
  expected[kBackupFile] = before;
  EXPECT_EQ(folder.Snapshot(), expected);
}

TEST(DeleteUser, DrawsAnotherTemporaryNameWhenOneIsTaken) {
  for (bool refuse_links : {false, true}) {
    SCOPED_TRACE(refuse_links ? "links refused" : "hard links");
    TempFolder folder;
    const std::string before = Bytes(Roster(kThree));
    folder.Write(kUserFile, before);
    FaultyFileSystem::Options options;
    options.refuse_links = refuse_links;
    // Drawing names again must leave no mark: the folder has to end as after an undisturbed
    // deletion, with no file under a temporary name.
    options.names_taken = 3;
    LoggedRun run = DeleteInProcess(folder, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder.Snapshot(),
              (Files{{kUserFile, Bytes(Without(Roster(kThree), 2))}, {kBackupFile, before}}));
  }
}

}  // namespace
}  // namespace kvmaint
