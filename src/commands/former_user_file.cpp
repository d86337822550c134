#include "former_user_file.h"

#include <algorithm>
#include <memory>

#include "platform/file_names.h"
#include "run/console_ops.h"

namespace kvmaint {

namespace {

// Copies the first `length` bytes of `source`, or as many as it still holds, into the empty
// `target` through a fixed buffer.
void CopyStart(File& source, File& target, int64_t length) {
  std::vector<uint8_t> buffer(kCopyBlock);
  for (int64_t at = 0; at < length;) {
    const auto want = static_cast<size_t>(std::min<int64_t>(length - at, kCopyBlock));
    const size_t got = source.ReadAt(at, buffer.data(), want);
    if (got == 0) {
      return;  // the file is shorter now than when it was measured
    }
    target.WriteAt(at, buffer.data(), got);
    at += static_cast<int64_t>(got);
  }
}

}  // namespace

void KeepFormerUserFile(FileSystem& fs, const std::string& user_file, std::string& former_file) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string name = TemporaryName(kBackupInWaitingExtension);
    const FileSystem::LinkResult linked = fs.Link(user_file, name);
    if (linked == FileSystem::LinkResult::kLinked) {
      former_file = name;
      return;
    }
    if (linked == FileSystem::LinkResult::kRefused) {
      break;
    }
  }
  std::unique_ptr<File> source = fs.Open(user_file, OpenMode::kReadOnly);
  TemporaryFile copy = CreateTemporaryFile(fs, kBackupInWaitingExtension, kBackupFile);
  former_file = copy.name;
  CopyStart(*source, *copy.file, source->Size());
  copy.file->CopyOwnership(source->Info());
  copy.file->Sync();
  copy.file->Close();
  source->Close();
}

void RemoveQuietly(FileSystem& fs, const std::string& name) {
  if (name.empty()) {
    return;
  }
  try {
    fs.Remove(name);
  } catch (...) {
    // Already failing or refusing; the first reason is the one to report.
  }
}

}  // namespace kvmaint
