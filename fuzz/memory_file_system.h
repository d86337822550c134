#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kvmaint::fuzzing {

// A folder held in memory, so that a fuzz run can let commands write without touching the disk
// and compare the folder before and after. Hard links share one content, as on a real disk.
class MemoryFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode) override;
  std::unique_ptr<File> CreateNew(const std::string& name, const std::string& shown_name) override;
  void CheckWritable(const std::string&) override {}
  // The folder holds no links.
  std::string ReadLink(const std::string& name) override;
  // One run at a time: the lock is always this run's.
  FolderLock LockFolder() override { return {}; }
  void UnlockFolder() override {}
  // No other process sees a folder held in memory: nobody holds its lock or its files.
  std::optional<LockHolder> FolderLockHolder() override { return std::nullopt; }
  FileHolders FindHolders(const std::string& /*name*/) override { return {}; }
  std::unique_ptr<WriterWatch> WatchForWriters(const std::string& /*name*/) override;
  std::optional<FileInfo> Stat(const std::string& name) override;
  std::optional<FileInfo> LinkStat(const std::string& name) override;
  void Rename(const std::string& from, const std::string& to) override;
  bool Exchange(const std::string& a, const std::string& b) override;
  void Remove(const std::string& name) override;
  LinkResult Link(const std::string& existing, const std::string& new_name) override;
  void SyncFolder() override {}
  std::vector<std::string> ListFolder() override;
  // Another folder, empty and held in memory too.
  std::unique_ptr<FileSystem> OpenFolder(const std::string&) override {
    return std::make_unique<MemoryFileSystem>();
  }

  void Put(const std::string& name, std::string_view bytes);
  // Every entry with its bytes.
  std::map<std::string, std::string> Contents() const;

 private:
  std::map<std::string, std::shared_ptr<std::string>> entries_;
};

// A file that holds the given bytes and can only be read, as an open EXPORT.TXT.
std::unique_ptr<File> MakeMemoryFile(std::string_view bytes);

}  // namespace kvmaint::fuzzing
