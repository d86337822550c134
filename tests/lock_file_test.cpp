// The folder's lock where the folder itself cannot be locked (a network folder without a lock
// service refuses flock, fcntl locks and the exchange of two names alike): a lock file made only
// where none exists, naming the run that holds it. And the lock as the other runs see it: CHECK
// never takes it, a writing run waits for a holder that lets go at once, and the leftovers of
// interrupted runs are named first by every run that holds it.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "data/data_files.h"
#include "folder_lock.h"
#include "platform/file_system.h"
#include "support/run.h"
#include "support/system_calls.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::FaultyFileSystem;
using testing::kBusyTail;
using testing::Lines;
using testing::Players;
using testing::RunBinary;
using testing::RunInProcess;
using testing::RunResult;
using testing::TempFolder;
using testing::ThisProcessId;

using Files = std::map<std::string, std::string>;

const std::string kKept =
    ", Left By An Interrupted Deletion Or Restore: It May Hold The Only Copy Of A Backup.";

// A folder that refuses its own lock, links and the exchange.
FaultyFileSystem::Options NetworkFolder() {
  FaultyFileSystem::Options options;
  options.refuse_locks = true;
  options.refuse_links = true;
  options.refuse_exchange = true;
  return options;
}

std::string LockText(const std::string& host, int64_t pid, long long started) {
  return "kvmaint folder lock\nhost " + host + "\npid " + std::to_string(pid) + "\nstarted " +
         std::to_string(started) + "\n";
}

std::string Escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([()\[\].$*+?^|\\{}])"), R"(\$&)");
}

const std::string kStarted = ", Started [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.";

// Two deletions of different players answered Y at once: the second finds the first's lock file
// and is refused, so that each run that says "Deleted" has deleted its player, and the second,
// run again, undoes nothing of the first.
TEST(LockFile, KeepsASecondDeletionOutWhereTheFolderCannotBeLocked) {
  TempFolder folder;
  const std::string three = Players({"ANN LEE", "JOHN SMITH", "MARY JONES"});
  folder.Write(kUserFile, three);
  // The operations of a declined deletion end at its question; the next comes after the answer.
  TempFolder declined;
  declined.Write(kUserFile, three);
  const size_t after_answer =
      RunInProcess(declined, {"delete", "ann", "lee"}, "N", NetworkFolder()).operations.size() + 1;

  RunResult second;
  Files while_held;
  FaultyFileSystem::Options options = NetworkFolder();
  options.on_operation = [&](int n) {
    if (static_cast<size_t>(n) == after_answer) {
      while_held = folder.Snapshot();
      second = RunInProcess(folder, {"delete", "mary", "jones"}, "Y", NetworkFolder());
    }
  };
  const RunResult first = RunInProcess(folder, {"delete", "ann", "lee"}, "Y", options);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_NE(first.out.find("ANN LEE's Record Has Been Deleted."), std::string::npos) << first.out;

  ASSERT_TRUE(while_held.count(kLockFile) == 1);
  EXPECT_TRUE(while_held.at(kLockFile).starts_with("kvmaint folder lock\nhost " +
                                                   testing::HostName() + "\npid " +
                                                   std::to_string(ThisProcessId()) + "\n"))
      << while_held.at(kLockFile);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "");
  EXPECT_TRUE(std::regex_match(
      second.out, std::regex(Escaped(Banner() + "\r\nThis Folder Is In Use By Process " +
                                     std::to_string(ThisProcessId()) + " (") +
                             ".*\\)" + kStarted + Escaped(Lines({"", "", kBusyTail})))))
      << second.out;
  const std::string without_ann = three.substr(308);
  EXPECT_EQ(folder.Snapshot(), (Files{{kUserFile, without_ann}, {kBackupFile, three}}));

  const RunResult again = RunInProcess(folder, {"delete", "mary", "jones"}, "Y", NetworkFolder());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("MARY JONES's Record Has Been Deleted."), std::string::npos);
  EXPECT_EQ(folder.Snapshot(),
            (Files{{kUserFile, without_ann.substr(0, 308)}, {kBackupFile, without_ann}}));
}

// A lock file whose run has ended on this machine is told and taken over; one of another
// machine, or one that names nobody, never is: the refusal says how to remove it.
TEST(LockFile, TakesOverOnlyTheLockOfARunThatHasEndedHere) {
  const std::string host = testing::HostName();
  const std::string page_line = "Record Written, Now Use Your ASCII Editor";
  const std::string removal_tail = " From This Folder And Run It Again.";
  struct Case {
    const char* what;
    std::string lock_file;
    bool taken_over;
    std::string told;  // the refusal's first lines, a pattern; or the line that takes over
  };
  const int64_t ended = testing::EndedProcessId();
  const Case cases[] = {
      {"a process of this machine that has ended", LockText(host, ended, 1'700'000'000), true,
       "KARVELON.~LK Was Left By Process " + std::to_string(ended) +
           ", Which Has Ended: This Run Takes It Over."},
      {"this process's id, but another start: the id was given again",
       LockText(host, ThisProcessId(), 1), true,
       "KARVELON.~LK Was Left By Process " + std::to_string(ThisProcessId()) +
           ", Which Has Ended: This Run Takes It Over."},
      {"a process of another machine", LockText("FARAWAY", ended, 1'700'000'000), false,
       Escaped("This Folder Is Locked By Process " + std::to_string(ended) + " On Host FARAWAY") +
           kStarted + Escaped("\r\nIf That Run Has Ended, Remove KARVELON.~LK" + removal_tail)},
      {"a lock file that names nobody", "half a lock", false,
       Escaped("KARVELON.~LK Locks This Folder But Does Not Say For Whom.\r\nIf No Other Run Works "
               "Here, Remove KARVELON.~LK" +
               removal_tail)},
  };
  for (const Case& c : cases) {
    // A folder that can be locked itself still respects a lock file that holds it: another
    // machine may be working in the folder through a mount that cannot lock.
    for (bool network_folder : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (network_folder ? ", lock file" : ", folder lock"));
      TempFolder folder;
      folder.Write(kUserFile, Players({"ANN LEE"}));
      folder.Write(kLockFile, c.lock_file);
      const Files before = folder.Snapshot();
      const RunResult result =
          RunInProcess(folder, {"export", "ann", "lee"}, "",
                       network_folder ? NetworkFolder() : FaultyFileSystem::Options{});
      if (c.taken_over && !network_folder) {
        // Left for a run that locks by the lock file to take over.
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.find("Takes It Over"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(page_line), std::string::npos) << result.out;
        EXPECT_EQ(folder.Read(kLockFile), c.lock_file);
      } else if (c.taken_over) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out.starts_with(Banner() + Lines({"", c.told}))) << result.out;
        EXPECT_NE(result.out.find(page_line), std::string::npos) << result.out;
        EXPECT_FALSE(folder.Has(kLockFile));
      } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(std::regex_match(result.out, std::regex(Escaped(Banner() + "\r\n") + c.told +
                                                            Escaped(Lines({"", "", kBusyTail})))))
            << result.out;
        EXPECT_EQ(folder.Snapshot(), before);
      }
    }
  }
}

// CHECK only looks: it never takes the folder's lock, which would keep a writing run out for
// that moment, and it tells the holder the lock file names.
TEST(LockFile, CheckNeverTakesTheLockAndTellsTheHolderOfALockFile) {
  TempFolder folder;
  folder.Write(kUserFile, Players({"ANN LEE"}));
  const RunResult free = RunInProcess(folder, {"check"});
  EXPECT_EQ(free.status, 0) << free.out;
  for (const std::string& operation : free.operations) {
    EXPECT_FALSE(operation.starts_with("lock ")) << operation;
  }
  EXPECT_EQ(free.out.find("In Use"), std::string::npos) << free.out;

  folder.Write(kLockFile, LockText("FARAWAY", 4242, 1'700'000'000));
  folder.Write("K7QX2M9A.~DA", "x");
  const RunResult held = RunInProcess(folder, {"check"}, "", NetworkFolder());
  EXPECT_TRUE(std::regex_search(
      held.out, std::regex("\r\n\r\nThis Folder Is Locked By Process 4242 On Host FARAWAY" +
                           kStarted + "\r\nIts Temporary Files Are Its Own")))
      << held.out;
  EXPECT_NE(held.out.find("Note: K7QX2M9A.~DA Belongs To The Run Working In This Folder."),
            std::string::npos)
      << held.out;
  EXPECT_EQ(folder.Read(kLockFile), LockText("FARAWAY", 4242, 1'700'000'000));
}

// A holder that lets go a moment later never makes a writing run fail.
TEST(LockFile, AWritingRunWaitsForAHolderThatLetsGoAtOnce) {
  TempFolder folder;
  folder.Write(kUserFile, Players({"ANN LEE"}));
  FaultyFileSystem::Options options;
  options.busy_locks = 3;
  const RunResult result = RunInProcess(folder, {"export", "ann", "lee"}, "", options);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out.find("In Use"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Record Written, Now Use Your ASCII Editor"), std::string::npos);
}

// Two real processes: exports beside a loop of checks are never refused.
TEST(LockFile, AWriterBesideACheckLoopIsNeverRefused) {
  TempFolder folder;
  folder.Write(kUserFile, Players({"ANN LEE", "JOHN SMITH"}));
  // Only the exports are counted: what CHECK reports is tested on its own.
  std::thread checks([&] {
    for (int i = 0; i < 400; ++i) {
      RunBinary(folder.path(), {"check"});
    }
  });
  int refused = 0;
  for (int i = 0; i < 200; ++i) {
    const RunResult result = RunBinary(folder.path(), {"export", "ann", "lee"});
    refused += result.status != 0 ? 1 : 0;
  }
  checks.join();
  EXPECT_EQ(refused, 0);
}

// Every command that takes the lock names a kept backup in waiting first, whatever comes next;
// one that another run may be making while it holds the folder is that run's, never named.
TEST(LockFile, EveryRunThatHoldsTheLockNamesTheKeptBackupsInWaitingFirst) {
  const std::vector<std::vector<std::string>> commands = {
      {"export", "ann", "lee"}, {"export", "nobody"}, {"export", "champion"},   {"import"},
      {"reset", "ann", "lee"},  {"delete", "nobody"}, {"delete", "ann", "lee"}, {"restore"},
      {"edit", "nobody"},
  };
  for (bool network_folder : {false, true}) {
    SCOPED_TRACE(network_folder ? "lock file" : "folder lock");
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command.front() + " " + command.back());
      TempFolder folder;
      folder.Write(kUserFile, Players({"ANN LEE"}));
      folder.Write("Q7Z0P1MX.~OL", Players({"ANN LEE", "BOB KING"}));
      const RunResult result = RunInProcess(
          folder, command, "N", network_folder ? NetworkFolder() : FaultyFileSystem::Options{});
      EXPECT_TRUE(result.out.starts_with(Banner() + Lines({"", "Kept Q7Z0P1MX.~OL" + kKept})))
          << result.out;
      EXPECT_TRUE(folder.Has("Q7Z0P1MX.~OL"));
    }
  }
  // Held by another run: the listing and CHECK never name it as kept, nor a run that is refused.
  TempFolder folder;
  folder.Write(kUserFile, Players({"ANN LEE"}));
  folder.Write("Q7Z0P1MX.~OL", Players({"ANN LEE", "BOB KING"}));
  folder.Write(kLockFile, LockText("FARAWAY", 4242, 1'700'000'000));
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"export", "ann", "lee"}, {"edit", "ann", "lee"}, {"list"}}) {
    SCOPED_TRACE(command.front());
    const RunResult result = RunInProcess(folder, command, "N", NetworkFolder());
    EXPECT_EQ(result.out.find("Kept "), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace kvmaint
