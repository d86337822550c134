#include "platform/safe_file_writer.h"

namespace kvmaint {

SafeFileWriter::SafeFileWriter(FileSystem& fs, std::string target)
    : fs_(fs), target_(std::move(target)) {
  // A file left by a crash goes first, so the new one is made with the usual permissions.
  if (fs_.LinkStat(kTemporaryName)) {
    fs_.Remove(kTemporaryName);
  }
  file_ = fs_.Open(kTemporaryName, OpenMode::kCreateTruncate);
}

SafeFileWriter::~SafeFileWriter() {
  if (committed_) {
    return;
  }
  file_.reset();
  try {
    fs_.Remove(kTemporaryName);
  } catch (...) {
    // Already failing; the failure that brought us here is the one to report.
  }
}

void SafeFileWriter::Append(std::string_view bytes) {
  file_->WriteAt(written_, bytes.data(), bytes.size());
  written_ += static_cast<int64_t>(bytes.size());
}

void SafeFileWriter::Commit() {
  // An earlier file keeps its permissions and owner; a link is replaced, never followed.
  std::optional<FileInfo> earlier = fs_.LinkStat(target_);
  if (earlier && earlier->IsRegular()) {
    file_->CopyOwnership(*earlier);
  }
  file_->Sync();
  file_->Close();
  fs_.Rename(kTemporaryName, target_);
  committed_ = true;
}

}  // namespace kvmaint
