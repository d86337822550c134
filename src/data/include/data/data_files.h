#pragma once

#include <string>
#include <string_view>

#include "platform/safe_file_writer.h"

namespace kvmaint {

inline constexpr std::string_view kGameTitle = "KARVELLON";
inline constexpr std::string_view kDataBaseName = "KARVELON";

// Every data file is the data base name followed by an extension, in the current folder.
inline std::string DataFileName(std::string_view extension) {
  return std::string(kDataBaseName) + std::string(extension);
}

inline const std::string kUserFile = DataFileName(".DAT");
inline const std::string kPreviousDayFile = DataFileName(".$$$");
inline const std::string kBackupFile = DataFileName(".OLD");
inline const std::string kChampionFile = DataFileName(".CHP");
inline const std::string kTopTenFile = DataFileName(".TTC");
inline const std::string kExchangeFile = "EXPORT.TXT";
// The folder's lock where the file system cannot lock the folder itself: made only where no
// entry of its name exists, it names the run that holds it.
inline const std::string kLockFile = DataFileName(".~LK");

// The extensions of the tool's temporary files, each beside the file it will be renamed to:
// a new user file (DELETE), a former user file on its way to be the backup (DELETE, RESTORE),
// a page on its way to be EXPORT.TXT.
inline constexpr std::string_view kNewUserFileExtension = ".~DA";
inline constexpr std::string_view kBackupInWaitingExtension = ".~OL";
inline constexpr std::string_view kPageInWaitingExtension = SafeFileWriter::kTemporaryExtension;

inline constexpr size_t kUserRecordLength = 308;
inline constexpr size_t kChampionRecordLength = 1164;
inline constexpr size_t kTopTenEntryLength = 38;

}  // namespace kvmaint
