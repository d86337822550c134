#pragma once

// The game folders of the CHECK tests and how their reports are read, for the tests through a
// pipe (check_test.cpp) and on a terminal (check_terminal_test.cpp).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "data/records.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {

inline const std::vector<std::string> kCheckPlayers = {"ANN LEE", "JOHN SMITH", "MARY JONES"};

// A folder with nothing to find: three players in the user file, yesterday's copy and the
// backup, one champion record and ten top-ten entries.
inline void MakeCleanFolder(const TempFolder& folder) {
  const std::string users = Bytes(MakeUsers(kCheckPlayers));
  folder.Write(kUserFile, users);
  folder.Write(kPreviousDayFile, users);
  folder.Write(kBackupFile, users);
  folder.Write(kChampionFile, std::string(kChampionRecordLength, '\0'));
  folder.Write(kTopTenFile, std::string(kTopTenEntryLength * kTopTenRanks, '\0'));
}

// Every entry of the folder with its kind, permissions, size, modification time and bytes.
inline std::map<std::string, std::string> State(const TempFolder& folder) {
  namespace files = std::filesystem;
  std::map<std::string, std::string> state;
  for (const files::directory_entry& entry : files::directory_iterator(folder.path())) {
    const files::file_status status = entry.symlink_status();
    std::error_code no_size;
    std::error_code no_time;
    const uintmax_t size = files::is_regular_file(status) ? entry.file_size(no_size) : 0;
    const auto modified =
        files::is_symlink(status) ? files::file_time_type() : entry.last_write_time(no_time);
    state[entry.path().filename().string()] =
        std::to_string(static_cast<int>(status.type())) + " " +
        std::to_string(static_cast<unsigned>(status.permissions())) + " " + std::to_string(size) +
        " " + std::to_string(modified.time_since_epoch().count());
  }
  for (const auto& [name, bytes] : folder.Snapshot()) {
    state[name] += " " + bytes;
  }
  return state;
}

inline bool HasLine(const std::string& out, const std::string& line) {
  return out.find("\r\n" + line + "\r\n") != std::string::npos;
}

// The closing line; a count of 1 takes the singular ("1 Needs Attention, 1 Note, 1 File ...").
inline std::string Closing(int attention, int notes, int unreadable) {
  return "Check Done: " + std::to_string(attention) +
         (attention == 1 ? " Needs Attention, " : " Need Attention, ") + std::to_string(notes) +
         (notes == 1 ? " Note, " : " Notes, ") + std::to_string(unreadable) +
         (unreadable == 1 ? " File Could Not Be Read." : " Files Could Not Be Read.");
}

inline void Put(const TempFolder& folder, const std::string& name,
                const std::vector<UserRecord>& users) {
  folder.Write(name, Bytes(users));
}

// The clean folder with a backup that holds a player whose name has control bytes; the start
// of the note CHECK gives for that player.
inline std::string WithHostileBackupName(const TempFolder& folder) {
  MakeCleanFolder(folder);
  Put(folder, kBackupFile, MakeUsers({"ANN LEE", "EVIL\x1b[2J\nX"}));
  return "Note: KARVELON.OLD Holds 1 Player KARVELON.DAT Does Not: ";
}

}  // namespace kvmaint::testing
