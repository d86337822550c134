#pragma once

#include <string>
#include <string_view>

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

inline constexpr size_t kUserRecordLength = 308;
inline constexpr size_t kChampionRecordLength = 1164;
inline constexpr size_t kTopTenEntryLength = 38;

}  // namespace kvmaint
