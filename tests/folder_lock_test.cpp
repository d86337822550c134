// A run that may write, refused while the folder's lock is held by another: it changes
// nothing and says whom it waits for, or that it cannot tell.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "folder_lock.h"
#include "platform/file_system.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint {
namespace {

using testing::Banner;
using testing::kBusyTail;
using testing::Lines;
using testing::MakeFolderForEveryCommand;
using testing::Players;
using testing::RunResult;
using testing::TempFolder;

using Files = std::map<std::string, std::string>;

// The lock table names this very process as the holder, which names nobody the operator could
// wait for: as with a holder on another machine, the refusal says it cannot tell.
TEST(FolderLock, ARefusalSaysSoWhenItCannotTellTheHolder) {
  TempFolder folder;
  MakeFolderForEveryCommand(folder);
  std::unique_ptr<FileSystem> holder = MakeRealFileSystem(folder.path());
  ASSERT_EQ(holder->LockFolder().state, FolderLock::State::kHeld);
  // Where the lock is a file of the folder, that file is the holder's.
  const Files before = folder.Snapshot();
  const RunResult second = testing::RunInProcess(folder, {"export", "ann lee"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(
      second.out,
      Banner() + Lines({"", "This Folder Is In Use By Another Program, Which One Cannot Be Told.",
                        "", kBusyTail}));
  EXPECT_EQ(folder.Snapshot(), before);
}

}  // namespace
}  // namespace kvmaint
