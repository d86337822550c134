#include "platform/safe_file_writer.h"

#include "platform/file_names.h"

namespace kvmaint {

SafeFileWriter::SafeFileWriter(FileSystem& fs, std::string target, bool remove_leftovers)
    : fs_(fs), target_(std::move(target)) {
  if (remove_leftovers) {
    RemoveLeftovers(fs_, kTemporaryExtension, target_);
  }
  // Renaming over a file the operator made read-only would go through the folder's rights.
  if (std::optional<FileInfo> earlier = fs_.LinkStat(target_); earlier && earlier->IsRegular()) {
    fs_.CheckWritable(target_);
  }
  TemporaryFile temporary = CreateTemporaryFile(fs_, kTemporaryExtension, target_);
  temporary_ = std::move(temporary.name);
  file_ = std::move(temporary.file);
}

SafeFileWriter::~SafeFileWriter() {
  if (committed_) {
    return;
  }
  file_.reset();
  try {
    fs_.Remove(temporary_);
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
  fs_.Rename(temporary_, target_);
  committed_ = true;
}

}  // namespace kvmaint
