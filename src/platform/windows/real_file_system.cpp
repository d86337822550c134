#include "not_supported.h"
#include "platform/file_system.h"

namespace kvmaint {

namespace {

// Refuses every call that would touch the folder, so that the commands that need no file (the
// usage, the version) run and every other one stops with a plain failure.
class WindowsFileSystem : public FileSystem {
 public:
  explicit WindowsFileSystem(std::string path) : path_(std::move(path)) {}

  std::unique_ptr<File> Open(const std::string& name, OpenMode /*mode*/) override {
    throw NotSupportedYet("open", name);
  }
  std::unique_ptr<File> CreateNew(const std::string& /*name*/,
                                  const std::string& shown_name) override {
    throw NotSupportedYet("create", shown_name);
  }
  void CheckWritable(const std::string& name) override { throw NotSupportedYet("write", name); }
  std::string ReadLink(const std::string& name) override {
    throw NotSupportedYet("read the link", name);
  }
  FolderLock LockFolder() override { throw NotSupportedYet("lock", path_); }
  void UnlockFolder() override {}
  std::optional<LockHolder> FolderLockHolder() override { return std::nullopt; }
  std::optional<FileInfo> Stat(const std::string& name) override {
    throw NotSupportedYet("read", name);
  }
  std::optional<FileInfo> LinkStat(const std::string& name) override {
    throw NotSupportedYet("read", name);
  }
  void Rename(const std::string& from, const std::string& /*to*/) override {
    throw NotSupportedYet("rename", from);
  }
  bool Exchange(const std::string& /*a*/, const std::string& /*b*/) override { return false; }
  void Remove(const std::string& name) override { throw NotSupportedYet("remove", name); }
  LinkResult Link(const std::string& existing, const std::string& /*new_name*/) override {
    throw NotSupportedYet("link", existing);
  }
  void SyncFolder() override { throw NotSupportedYet("flush", path_); }
  std::vector<std::string> ListFolder() override { throw NotSupportedYet("list", path_); }
  std::unique_ptr<FileSystem> OpenFolder(const std::string& path) override {
    return std::make_unique<WindowsFileSystem>(path);
  }
  FileHolders FindHolders(const std::string& /*name*/) override { return {}; }
  std::unique_ptr<WriterWatch> WatchForWriters(const std::string& /*name*/) override {
    return nullptr;
  }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<FileSystem> MakeRealFileSystem(const std::string& path) {
  return std::make_unique<WindowsFileSystem>(path);
}

}  // namespace kvmaint
