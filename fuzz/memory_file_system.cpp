/*
 * Keeps a folder of files in memory as a map from names to shared strings of bytes. An open file
 * shares ownership of its string with the map entry, so a write through one handle shows at once
 * in others on the same string, and a handle outlives the renaming or removal of its name.
 * Renaming, exchanging and linking move or share pointers without copying bytes. Where a name is
 * missing or a handle may not write, the calls throw a Failure carrying an errno value.
 */
#include "memory_file_system.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace kvmaint::fuzzing {

namespace {

FileInfo InfoOf(const std::string& bytes) {
  FileInfo info;
  info.mode = S_IFREG | 0644;
  info.size = static_cast<int64_t>(bytes.size());
  return info;
}

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<std::string> bytes, std::string name, bool writable)
      : bytes_(std::move(bytes)), name_(std::move(name)), writable_(writable) {}

  int64_t Size() override { return static_cast<int64_t>(bytes_->size()); }
  FileInfo Info() override { return InfoOf(*bytes_); }

  size_t ReadAt(int64_t offset, void* buffer, size_t length) override {
    // A negative offset wraps to a huge value here, harmlessly: the test below turns it away
    // before `start` is used.
    const auto start = static_cast<size_t>(offset);
    if (offset < 0 || start >= bytes_->size()) {
      return 0;
    }
    // A read across the end comes back short: 308 bytes asked at offset 616 of a 700-byte file
    // give 84.
    size_t n = std::min(length, bytes_->size() - start);
    std::memcpy(buffer, bytes_->data() + start, n);
    return n;
  }

  void WriteAt(int64_t offset, const void* buffer, size_t length) override {
    if (!writable_ || offset < 0) {
      throw Failure::System("write", name_, EBADF);
    }
    const auto start = static_cast<size_t>(offset);
    // Writing past the end fills the gap with zeros: 308 bytes at offset 616 of an empty file
    // leave 924, the first 616 of them zero.
    if (bytes_->size() < start + length) {
      bytes_->resize(start + length, '\0');
    }
    // The address is taken only after the resize, which may move the bytes.
    std::memcpy(bytes_->data() + start, buffer, length);
  }

  void Truncate(int64_t length) override {
    if (!writable_ || length < 0) {
      throw Failure::System("truncate", name_, EBADF);
    }
    bytes_->resize(static_cast<size_t>(length), '\0');
  }

  void Sync() override {}
  void CopyOwnership(const FileInfo&) override {}
  void Close() override {}
  bool IsWritable() const override { return writable_; }

 private:
  std::shared_ptr<std::string> bytes_;
  // Serves only the text of failures; the handle does not follow a rename.
  std::string name_;
  bool writable_;
};

}  // namespace

std::unique_ptr<File> MemoryFileSystem::Open(const std::string& name, OpenMode mode) {
  auto found = entries_.find(name);
  if (found == entries_.end()) {
    if (mode == OpenMode::kReadOnly) {
      throw Failure::System("open", name, ENOENT);
    }
    // Every mode but read-only creates a missing file, empty.
    found = entries_.emplace(name, std::make_shared<std::string>()).first;
  } else if (mode == OpenMode::kCreateTruncate) {
    // A fresh string replaces the old one, so handles opened earlier and other linked names keep
    // the former bytes.
    found->second = std::make_shared<std::string>();
  }
  return std::make_unique<MemoryFile>(found->second, name, mode != OpenMode::kReadOnly);
}

std::unique_ptr<File> MemoryFileSystem::CreateNew(const std::string& name,
                                                  const std::string& shown_name) {
  // A taken name is answered with null, not a Failure, so the caller must test the result.
  if (entries_.count(name) != 0) {
    return nullptr;
  }
  auto bytes = std::make_shared<std::string>();
  entries_.emplace(name, bytes);
  return std::make_unique<MemoryFile>(bytes, shown_name, true);
}

std::string MemoryFileSystem::ReadLink(const std::string& name) {
  // No entry is a symbolic link, so every call fails with EINVAL, as readlink does on a regular
  // file.
  throw Failure::System("read the link", name, EINVAL);
}

std::optional<FileInfo> MemoryFileSystem::Stat(const std::string& name) {
  auto found = entries_.find(name);
  if (found == entries_.end()) {
    return std::nullopt;
  }
  return InfoOf(*found->second);
}

std::optional<FileInfo> MemoryFileSystem::LinkStat(const std::string& name) {
  return Stat(name);
}

void MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  auto found = entries_.find(from);
  if (found == entries_.end()) {
    throw Failure::System("rename " + from + " to", to, ENOENT);
  }
  std::shared_ptr<std::string> bytes = found->second;
  // Erasing before setting `to` lets a file renamed to itself survive; the reverse order would
  // drop it.
  entries_.erase(found);
  entries_[to] = std::move(bytes);
}

bool MemoryFileSystem::Exchange(const std::string& a, const std::string& b) {
  auto first = entries_.find(a);
  auto second = entries_.find(b);
  if (first == entries_.end() || second == entries_.end()) {
    throw Failure::System("exchange " + a + " and", b, ENOENT);
  }
  std::swap(first->second, second->second);
  return true;
}

void MemoryFileSystem::Remove(const std::string& name) {
  if (entries_.erase(name) == 0) {
    throw Failure::System("remove", name, ENOENT);
  }
}

FileSystem::LinkResult MemoryFileSystem::Link(const std::string& existing,
                                              const std::string& new_name) {
  auto found = entries_.find(existing);
  if (found == entries_.end()) {
    throw Failure::System("link " + existing + " to", new_name, ENOENT);
  }
  if (entries_.count(new_name) != 0) {
    return LinkResult::kNameTaken;
  }
  // Both names now hold one string, so a write through either shows under both.
  entries_[new_name] = found->second;
  return LinkResult::kLinked;
}

std::vector<std::string> MemoryFileSystem::ListFolder() {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : entries_) {
    names.push_back(name);
  }
  return names;
}

void MemoryFileSystem::Put(const std::string& name, std::string_view bytes) {
  entries_[name] = std::make_shared<std::string>(bytes);
}

// Copies the bytes, so that a snapshot taken before a command stays unchanged for comparison
// afterwards.
std::map<std::string, std::string> MemoryFileSystem::Contents() const {
  std::map<std::string, std::string> contents;
  for (const auto& [name, bytes] : entries_) {
    contents[name] = *bytes;
  }
  return contents;
}

std::unique_ptr<File> MakeMemoryFile(std::string_view bytes) {
  return std::make_unique<MemoryFile>(std::make_shared<std::string>(bytes), "EXPORT.TXT", false);
}

namespace {

class NobodyWrites : public WriterWatch {
 public:
  bool Undisturbed() override { return true; }
};

}  // namespace

std::unique_ptr<WriterWatch> MemoryFileSystem::WatchForWriters(const std::string& /*name*/) {
  return std::make_unique<NobodyWrites>();
}

}  // namespace kvmaint::fuzzing
