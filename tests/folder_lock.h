#pragma once

// What the tests of one run at a time share: the refusal's last line and a folder where every
// writing command has its work (folder_lock_test.cpp, folder_lock_terminal_test.cpp).

#include <gtest/gtest.h>

#include "data/data_files.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {

inline constexpr char kBusyTail[] = "Nothing Changed. Run It Again When That One Has Ended.";

// A game folder with a page to import and yesterday's copy, so that every command has its work.
inline void MakeFolderForEveryCommand(const TempFolder& folder) {
  folder.Write(kUserFile, Players({"ANN LEE", "JOHN SMITH", "MARY JONES"}));
  folder.Write(kPreviousDayFile, Players({"ANN LEE", "JOHN SMITH", "MARY JONES"}));
  ASSERT_EQ(RunBinary(folder.path(), {"export", "mary", "jones"}).status, 0);
}

}  // namespace kvmaint::testing
