#include "page_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "data/code_page.h"
#include "platform/failure.h"

namespace kvmaint {

namespace {

// More than any page an editor can make of a 78-column page of 53 lines; what lies beyond is
// never read, as the page reader stops after the page's last line.
constexpr int64_t kLargestConvertedPage = 1024 * 1024;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Bytes held in memory, read like the file they came from.
class BytesFile : public File {
 public:
  BytesFile(std::string bytes, std::string name)
      : bytes_(std::move(bytes)), name_(std::move(name)) {}
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  FileInfo Info() override {
    FileInfo info;
    info.size = Size();
    return info;
  }
  size_t ReadAt(int64_t offset, void* buffer, size_t length) override {
    const auto at = static_cast<size_t>(std::clamp<int64_t>(offset, 0, Size()));
    const size_t got = std::min(length, bytes_.size() - at);
    std::memcpy(buffer, bytes_.data() + at, got);
    return got;
  }
  void WriteAt(int64_t, const void*, size_t) override {
    throw Failure::System("write", name_, EBADF);
  }
  void Truncate(int64_t) override { throw Failure::System("truncate", name_, EBADF); }
  void Sync() override {}
  void CopyOwnership(const FileInfo&) override {}
  void Close() override {}
  bool IsWritable() const override { return false; }

 private:
  std::string bytes_;
  std::string name_;
};

std::string ReadWhole(File& file) {
  const int64_t size = std::min(file.Size(), kLargestConvertedPage);
  std::string bytes(static_cast<size_t>(size), '\0');
  bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
  if (file.Size() > kLargestConvertedPage) {
    // Whole lines only, so that no character is cut in two.
    size_t last_end = bytes.find_last_of("\r\n");
    bytes.resize(last_end == std::string::npos ? 0 : last_end + 1);
  }
  // Nor is anything after a Ctrl-Z, which ends a page file.
  size_t end = bytes.find('\x1a');
  if (end != std::string::npos) {
    bytes.resize(end + 1);
  }
  return bytes;
}

}  // namespace

std::string PageFileBytes(const ExchangePage& page, int lines) {
  std::string bytes;
  for (int line = 1; line <= lines; ++line) {
    bytes += page.Line(line);
    bytes += "\r\n";
  }
  return bytes;
}

std::string Utf8PageFileBytes(const ExchangePage& page, int lines) {
  std::string text;
  for (int line = 1; line <= lines; ++line) {
    text += CodePageToUtf8(page.Line(line));
    text += "\r\n";
  }
  return text;
}

bool FileHolds(File& file, std::string_view bytes) {
  if (file.Size() != static_cast<int64_t>(bytes.size())) {
    return false;
  }
  std::vector<char> piece(bytes.size() + 1);
  // One byte more than expected, in case the file grew since its size was taken.
  size_t length = file.ReadAt(0, piece.data(), piece.size());
  return length == bytes.size() && std::equal(bytes.begin(), bytes.end(), piece.begin());
}

CodePagePage ReadUtf8PageFile(File& edited, const std::string& name) {
  std::string text = ReadWhole(edited);
  // Editors that mark their UTF-8 (Notepad among them) put U+FEFF before the page's first line:
  // a mark, not a character of the page.
  if (text.starts_with(kUtf8ByteOrderMark)) {
    text.erase(0, kUtf8ByteOrderMark.size());
  }
  CodePageText converted = Utf8ToCodePage(text);
  CodePagePage page;
  if (converted.converted) {
    page.bytes = std::move(converted.bytes);
    page.file = std::make_unique<BytesFile>(page.bytes, name);
    return page;
  }
  page.valid_utf8 = converted.valid_utf8;
  page.line = 1;
  page.column = 1;
  // All before the bad character is whole UTF-8: a column is a byte that does not continue one.
  for (size_t at = 0; at < converted.offset; ++at) {
    const char c = text[at];
    if (c == '\n' || (c == '\r' && text[at + 1] != '\n')) {
      ++page.line;
      page.column = 1;
    } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++page.column;
    }
  }
  return page;
}

}  // namespace kvmaint
