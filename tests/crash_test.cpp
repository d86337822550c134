// A deletion or a restore killed at any of its file operations must leave a complete user file,
// old or new, and at most its temporary files. The next deletion removes a half-built new user
// file, but names and keeps a former one: it may be the only copy of the backup.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "data/records.h"
#include "support/killed_run.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {
namespace {

using Files = std::map<std::string, std::string>;

constexpr size_t kRecordLength = UserRecord::kSize;

// BOB, whom the killed deletions remove, stands between two others, so a deletion has records to
// keep on both sides of him. ALICE must stay first, because the follow-up deletion is checked by
// cutting off record 1.
std::string OldUsers() {
  return Bytes<UserRecord>({MakeUser("ALICE", 1), MakeUser("BOB", 2), MakeUser("CAROL", 3)});
}

// Must differ from OldUsers(), or the checks could not tell an untouched backup from a replaced
// one.
std::string EarlierBackup() {
  return Bytes<UserRecord>({MakeUser("DORA", 4)});
}

FaultyFileSystem::Options WithLinks(bool refuse_links) {
  FaultyFileSystem::Options options;
  options.refuse_links = refuse_links;
  return options;
}

struct Setting {
  const char* name;
  bool refuse_links;
};

// GoogleTest finds this through the argument's namespace; without it, a failing parameter would be
// printed as raw bytes, pointer included.
void PrintTo(const Setting& setting, std::ostream* out) {
  *out << setting.name;
}

class DeletionCrash : public ::testing::TestWithParam<Setting> {};

TEST_P(DeletionCrash, KilledAtAnyOperationLosesNoPlayerAndTheNextDeletionCleansUp) {
  const bool refuse_links = GetParam().refuse_links;
  const Files before = {{"KARVELON.DAT", OldUsers()}, {"KARVELON.OLD", EarlierBackup()}};
  const std::string old_users = OldUsers();

  TempFolder clean;
  for (const auto& [name, bytes] : before) {
    clean.Write(name, bytes);
  }
  const RunResult clean_run = RunInProcess(clean, {"delete", "bob"}, "y", WithLinks(refuse_links));
  ASSERT_EQ(clean_run.status, 0) << clean_run.err;
  const std::string new_users = clean.Read("KARVELON.DAT");
  ASSERT_NE(new_users, old_users);
  RecordProperty("crash_points", static_cast<int>(clean_run.operations.size()));
  // A deletion answered N stops at the question: the operations it made are the ones before it,
  // and one killed at any of them never reads its answer.
  TempFolder declined;
  for (const auto& [name, bytes] : before) {
    declined.Write(name, bytes);
  }
  const size_t before_question =
      RunInProcess(declined, {"delete", "bob"}, "n", WithLinks(refuse_links)).operations.size();
  // Without operations after the question no killed run would answer y, and the switch of the
  // files would go untested. With 4 operations before the question, say, k from 1 to 4 gets no key
  // and k = 5 is the first to get y.
  ASSERT_LT(before_question, clean_run.operations.size());

  for (size_t k = 1; k <= clean_run.operations.size(); ++k) {
    SCOPED_TRACE("killed before operation " + std::to_string(k) + ": " +
                 clean_run.operations[k - 1]);
    TempFolder folder;
    for (const auto& [name, bytes] : before) {
      folder.Write(name, bytes);
    }
    const KilledRun run = RunKilledAt(folder, {"delete", "bob"}, static_cast<int>(k),
                                      WithLinks(refuse_links), k > before_question ? "y" : "");
    // A run that ended by itself would leave a finished folder, not a crash state, so the checks
    // below would prove nothing.
    ASSERT_TRUE(run.killed) << run.how;

    Files state = folder.Snapshot();
    Files former_files;
    // Indexing adds an empty KARVELON.OLD to this local map when the folder has none. The
    // comparison with the two allowed backups below then fails, so a missing backup counts as an
    // error too.
    bool former_kept = state["KARVELON.OLD"] == old_users;
    for (const auto& [name, bytes] : state) {
      if (name.ends_with(".~OL")) {
        former_files[name] = bytes;
        former_kept = former_kept || bytes == old_users;
      }
      EXPECT_TRUE(name == "KARVELON.DAT" || name == "KARVELON.OLD" || name.ends_with(".~DA") ||
                  name.ends_with(".~OL"))
          << name << " left in the folder";
    }
    // Counted before it is indexed, because the index on the next line would itself create an
    // empty entry.
    ASSERT_EQ(state.count("KARVELON.DAT"), 1u) << "no user file";
    const std::string users = state["KARVELON.DAT"];
    EXPECT_TRUE(users == old_users || users == new_users) << "a partial user file";
    EXPECT_TRUE(state["KARVELON.OLD"] == EarlierBackup() || state["KARVELON.OLD"] == old_users);
    // While the old bytes are still the user file they cannot be lost; once the new ones are in
    // place, the old ones must exist as KARVELON.OLD or under a .~OL name.
    if (users == new_users) {
      EXPECT_TRUE(former_kept) << "the former user file is gone";
    }

    // ALICE is record 1 of the old and of the new user file alike.
    const RunResult next = RunInProcess(folder, {"delete", "alice"}, "y", WithLinks(refuse_links));
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("'s Record Has Been Deleted."), std::string::npos) << next.out;
    // Starts from the .~OL files alone, so a .~DA file still present after the follow-up deletion
    // breaks the exact comparison. If the kill left ALICE, BOB and CAROL, the user file must now
    // hold BOB and CAROL and the backup all three.
    Files expected = former_files;
    expected["KARVELON.DAT"] = users.substr(kRecordLength);
    expected["KARVELON.OLD"] = users;
    EXPECT_EQ(folder.Snapshot(), expected);
    for (const auto& [name, bytes] : former_files) {
      EXPECT_NE(next.out.find("\r\nKept " + name + ", Left By An Interrupted Deletion"),
                std::string::npos)
          << next.out;
    }
  }
}

// The returned string becomes part of the test name, so the settings need distinct names made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Links, DeletionCrash,
                         ::testing::Values(Setting{"HardLinks", false},
                                           Setting{"LinksRefused", true}),
                         [](const ::testing::TestParamInfo<Setting>& param) {
                           return std::string(param.param.name);
                         });

// The two refusals together pick the way: nothing refused is named Exchange, the exchange refused
// HardLink, both refused Copy.
struct RestoreSetting {
  const char* name;
  bool refuse_exchange;
  bool refuse_links;
};

void PrintTo(const RestoreSetting& setting, std::ostream* out) {
  *out << setting.name;
}

class RestoreCrash : public ::testing::TestWithParam<RestoreSetting> {};

// Killed anywhere, a restore leaves one of the two versions as the user file and the other as
// the backup or, between its renames, under the temporary name the next run names.
TEST_P(RestoreCrash, KilledAtAnyOperationLeavesAUserFileAndLosesNeitherVersion) {
  // The two files are as a deletion of BOB leaves them: a backup with three records and a user
  // file without him.
  const std::string backup = OldUsers();
  const std::string users = Bytes<UserRecord>({MakeUser("ALICE", 1), MakeUser("CAROL", 3)});
  const Files before = {{"KARVELON.DAT", users}, {"KARVELON.OLD", backup}};
  FaultyFileSystem::Options options;
  options.refuse_exchange = GetParam().refuse_exchange;
  options.refuse_links = GetParam().refuse_links;
  auto prepare = [&](const TempFolder& folder) {
    for (const auto& [name, bytes] : before) {
      folder.Write(name, bytes);
    }
  };

  TempFolder clean;
  prepare(clean);
  const RunResult clean_run = RunInProcess(clean, {"restore"}, "y", options);
  ASSERT_EQ(clean_run.status, 0) << clean_run.err;
  // A finished restore swaps the two contents and leaves no third file.
  ASSERT_EQ(clean.Snapshot(), (Files{{"KARVELON.DAT", backup}, {"KARVELON.OLD", users}}));
  TempFolder declined;
  prepare(declined);
  const size_t before_question =
      RunInProcess(declined, {"restore"}, "n", options).operations.size();

  for (size_t k = 1; k <= clean_run.operations.size(); ++k) {
    SCOPED_TRACE("killed before operation " + std::to_string(k) + ": " +
                 clean_run.operations[k - 1]);
    TempFolder folder;
    prepare(folder);
    const KilledRun run = RunKilledAt(folder, {"restore"}, static_cast<int>(k), options,
                                      k > before_question ? "y" : "");
    ASSERT_TRUE(run.killed) << run.how;

    Files state = folder.Snapshot();
    ASSERT_EQ(state.count("KARVELON.DAT"), 1u) << "no user file";
    const std::string now = state["KARVELON.DAT"];
    EXPECT_TRUE(now == users || now == backup) << "a partial user file";
    const std::string other = now == users ? backup : users;
    // Here a missing KARVELON.OLD is no failure by itself, so count() keeps the index from adding
    // an empty one; a .~OL file with the right bytes serves as well.
    bool other_kept = state.count("KARVELON.OLD") != 0 && state["KARVELON.OLD"] == other;
    for (const auto& [name, bytes] : state) {
      // Unlike after a killed deletion, a .~DA file is not accepted here.
      EXPECT_TRUE(name == "KARVELON.DAT" || name == "KARVELON.OLD" || name.ends_with(".~OL"))
          << name << " left in the folder";
      other_kept = other_kept || (name.ends_with(".~OL") && bytes == other);
    }
    EXPECT_TRUE(other_kept) << "one version is lost";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, RestoreCrash,
                         ::testing::Values(RestoreSetting{"Exchange", false, false},
                                           RestoreSetting{"HardLink", true, false},
                                           RestoreSetting{"Copy", true, true}),
                         [](const ::testing::TestParamInfo<RestoreSetting>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace kvmaint::testing
