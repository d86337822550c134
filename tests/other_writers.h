#pragma once

// The game folders and commands of the tests of the running game beside the tool, for the
// tests any system runs (other_writers_test.cpp) and those of a second process made by fork
// (other_writers_posix_test.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {

using Files = std::map<std::string, std::string>;

inline const std::vector<std::string> kThree = {"ANN LEE", "JOHN SMITH", "MARY JONES"};

inline std::string ThreePlayers() {
  return Bytes(MakeUsers(kThree));
}

struct Command {
  const char* what;
  std::vector<std::string> arguments;
  std::string aborted;
};

inline const Command kDelete = {
    "delete", {"delete", "john", "smith"}, "Delete Aborted, Nothing Changed."};
inline const Command kRestore = {"restore", {"restore"}, "Restore Aborted, Nothing Changed."};

// A folder where both DELETE and RESTORE have work: a backup of four players beside the user
// file of three.
// Each file last changed at one fixed time, so that RESTORE's summary reads the same in two
// folders made a second apart.
inline void MakeGameFolder(const TempFolder& folder) {
  const auto fixed = std::filesystem::file_time_type::clock::from_sys(
      std::chrono::sys_seconds(std::chrono::seconds(1767225600)));  // 2026-01-01 00:00 UTC
  folder.Write(kUserFile, ThreePlayers());
  folder.Write(kBackupFile, Bytes(MakeUsers({"ANN LEE", "BOB KING", "JOHN SMITH", "MARY JONES"})));
  for (const std::string& name : {kUserFile, kBackupFile}) {
    std::error_code error;
    std::filesystem::last_write_time(folder.PathOf(name), fixed, error);
    EXPECT_FALSE(error) << name << ": " << error.message();
  }
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The index (from 1) of the first operation of a clean run that starts with `operation`.
inline int OperationOf(const std::vector<std::string>& log, const std::string& operation) {
  auto at = std::find_if(log.begin(), log.end(),
                         [&](const std::string& entry) { return entry.starts_with(operation); });
  EXPECT_NE(at, log.end()) << operation;
  return static_cast<int>(at - log.begin()) + 1;
}

}  // namespace kvmaint::testing
