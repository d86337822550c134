/*
 * Answers questions about directory entries and file holders from the mode bits and lists a
 * FileSystem supplies; the checks by name go through Stat, so they judge a link's target.
 */
#include "platform/file_system.h"

namespace kvmaint {

bool FileInfo::IsRegular() const {
  // The whole field is compared, since the values share bits: a link's 0120000 contains a regular
  // file's 0100000.
  return (mode & kTypeBits) == kTypeRegular;
}
bool FileInfo::IsSymbolicLink() const {
  return (mode & kTypeBits) == kTypeSymbolicLink;
}

const FileHolder* FileHolders::FirstWriter() const {
  for (const FileHolder& holder : named) {
    if (holder.writes) {
      return &holder;
    }
  }
  return nullptr;
}

bool FileExists(FileSystem& fs, const std::string& name) {
  std::optional<FileInfo> info = fs.Stat(name);
  return info && info->IsRegular();
}

Failure NotARegularFile(const std::string& name) {
  return Failure("cannot read " + name + ": not a regular file");
}

void RefuseIfNotARegularFile(FileSystem& fs, const std::string& name) {
  if (std::optional<FileInfo> info = fs.Stat(name); info && !info->IsRegular()) {
    throw NotARegularFile(name);
  }
}

}  // namespace kvmaint
