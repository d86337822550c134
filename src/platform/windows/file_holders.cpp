#include "platform/file_holders.h"

namespace kvmaint {

FileHolders FindFileHolders(int /*folder*/, const std::string& /*name*/) {
  return {};
}

std::unique_ptr<WriterWatch> WatchFileWriters(int /*folder*/, const std::string& /*name*/) {
  return nullptr;
}

std::vector<FileHolder> LookUpFileHolders(uint64_t /*device*/, uint64_t /*inode*/,
                                          bool /*mappings*/, bool& hidden) {
  hidden = true;
  return {};
}

}  // namespace kvmaint
