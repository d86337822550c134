/*
 * Holds an exchange page in memory and writes it to disk. ExchangePage is a fixed grid of
 * characters addressed by 1-based line and column. ExchangeFileWriter appends lines from such a
 * page to a temporary file, in the order of the WritePageLine calls, and Commit then puts that
 * file in the target's place.
 */
#include "exchange/exchange_page.h"

#include <algorithm>
#include <cstring>

#include "platform/file_names.h"

namespace kvmaint {

ExchangePage::ExchangePage() {
  for (auto& line : lines_) {
    line.fill('\0');
  }
}

// The line must be 1 to 53, as the index is not checked.
void ExchangePage::SetPageLine(int line, std::string_view text) {
  auto& target = lines_[static_cast<size_t>(line - 1)];
  target.fill(' ');
  SetOverflow(line, 0);
  std::copy_n(text.begin(), std::min<size_t>(text.size(), kColumns), target.begin());
}

void ExchangePage::PutPageField(int line, int column, int width, std::string_view text) {
  auto& target = lines_[static_cast<size_t>(line - 1)];
  // The last limit is the room left on the line: from column 75 only 79 - 75 = 4 characters fit.
  // The column must not exceed 79, or the subtraction wraps to a huge size. A text shorter than
  // the field leaves the field's remaining columns as they were.
  size_t n = std::min({static_cast<size_t>(width), text.size(), static_cast<size_t>(79 - column)});
  std::copy_n(text.begin(), n, target.begin() + (column - 1));
}

std::string_view ExchangePage::ReadPageField(int line, int column, int width) const {
  return Line(line).substr(static_cast<size_t>(column - 1), static_cast<size_t>(width));
}

// The view points into the page, so it shows later changes and must not outlive it.
std::string_view ExchangePage::Line(int line) const {
  const auto& source = lines_[static_cast<size_t>(line - 1)];
  return {source.data(), source.size()};
}

ExchangeFileWriter::ExchangeFileWriter(FileSystem& fs, std::string target, bool remove_leftovers)
    : fs_(fs), target_(std::move(target)) {
  if (remove_leftovers) {
    RemoveLeftovers(fs_, kTemporaryExtension, target_);
  }
  // Renaming over a page the operator made read-only would go through the folder's rights.
  if (std::optional<FileInfo> earlier = fs_.LinkStat(target_); earlier && earlier->IsRegular()) {
    fs_.CheckWritable(target_);
  }
  TemporaryFile temporary = CreateTemporaryFile(fs_, kTemporaryExtension, target_);
  temporary_ = std::move(temporary.name);
  file_ = std::move(temporary.file);
}

ExchangeFileWriter::~ExchangeFileWriter() {
  if (committed_) {
    return;
  }
  // The file object is let go before its name is removed.
  file_.reset();
  try {
    fs_.Remove(temporary_);
  } catch (...) {
    // Already failing; the failure that brought us here is the one to report.
  }
}

void ExchangeFileWriter::WritePageLine(const ExchangePage& page, int line) {
  char bytes[ExchangePage::kColumns + 2];
  std::memcpy(bytes, page.Line(line).data(), ExchangePage::kColumns);
  bytes[ExchangePage::kColumns] = '\r';
  bytes[ExchangePage::kColumns + 1] = '\n';
  // Each line takes 78 + 2 = 80 bytes, so the second one starts at offset 80.
  file_->WriteAt(written_, bytes, sizeof bytes);
  written_ += static_cast<int64_t>(sizeof bytes);
}

void ExchangeFileWriter::Commit() {
  // An earlier page file keeps its permissions and owner; a link is replaced, never followed.
  std::optional<FileInfo> earlier = fs_.LinkStat(target_);
  if (earlier && earlier->IsRegular()) {
    file_->CopyOwnership(*earlier);
  }
  // Syncing before the rename keeps the target name from pointing at contents not yet flushed. The
  // flag is set last, so a throw in any earlier step leaves the destructor to remove the temporary
  // file.
  file_->Sync();
  file_->Close();
  fs_.Rename(temporary_, target_);
  committed_ = true;
}

}  // namespace kvmaint
