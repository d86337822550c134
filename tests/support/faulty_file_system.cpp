#include "support/faulty_file_system.h"

#include <cerrno>

#include "platform/failure.h"

namespace kvmaint::testing {

namespace {

class FaultyFile : public File {
 public:
  FaultyFile(std::unique_ptr<File> inner, std::string name, FaultyFileSystem& fs)
      : inner_(std::move(inner)), name_(std::move(name)), fs_(fs) {}

  int64_t Size() override {
    fs_.Step("size", name_, EIO);
    return inner_->Size();
  }
  FileInfo Info() override {
    fs_.Step("read the information of", name_, EIO);
    return inner_->Info();
  }
  size_t ReadAt(int64_t offset, void* buffer, size_t length) override {
    fs_.Step("read", name_, EIO);
    return inner_->ReadAt(offset, buffer, length);
  }
  void WriteAt(int64_t offset, const void* buffer, size_t length) override {
    fs_.Step("write", name_, ENOSPC);
    inner_->WriteAt(offset, buffer, length);
  }
  void Sync() override {
    fs_.Step("flush", name_, EIO);
    inner_->Sync();
  }
  void CopyOwnership(const FileInfo& like) override {
    fs_.Step("set the owner of", name_, EPERM);
    inner_->CopyOwnership(like);
  }
  void Close() override {
    fs_.Step("close", name_, EIO);
    inner_->Close();
  }
  bool IsWritable() const override { return inner_->IsWritable(); }

 private:
  std::unique_ptr<File> inner_;
  std::string name_;
  FaultyFileSystem& fs_;
};

}  // namespace

FaultyFileSystem::FaultyFileSystem(std::unique_ptr<FileSystem> inner, Options options)
    : inner_(std::move(inner)), options_(std::move(options)) {}

bool FaultyFileSystem::StepFails(const std::string& what, const std::string& name) {
  ++count_;
  log_.push_back(what + " " + name);
  if (options_.on_operation) {
    options_.on_operation(count_);
  }
  if (count_ == options_.fail_at) {
    failed_ = true;
    return true;
  }
  return false;
}

void FaultyFileSystem::Step(const std::string& what, const std::string& name, int error_number) {
  if (StepFails(what, name)) {
    throw Failure::System(what, name, error_number);
  }
}

std::unique_ptr<File> FaultyFileSystem::Open(const std::string& name, OpenMode mode) {
  Step("open", name, EACCES);
  if (options_.read_only.count(name) != 0 && mode != OpenMode::kReadOnly) {
    if (mode != OpenMode::kDataFileOrReadOnly) {
      throw Failure::System("open", name, EACCES);
    }
    mode = OpenMode::kReadOnly;
  }
  return std::make_unique<FaultyFile>(inner_->Open(name, mode), name, *this);
}

std::unique_ptr<File> FaultyFileSystem::CreateNew(const std::string& name,
                                                  const std::string& shown_name) {
  Step("create", shown_name, EACCES);
  if (options_.names_taken > 0) {
    --options_.names_taken;
    return nullptr;
  }
  std::unique_ptr<File> file = inner_->CreateNew(name, shown_name);
  if (file == nullptr) {
    return nullptr;
  }
  return std::make_unique<FaultyFile>(std::move(file), shown_name, *this);
}

void FaultyFileSystem::CheckWritable(const std::string& name) {
  Step("check writing", name, EACCES);
  if (options_.read_only.count(name) != 0) {
    throw Failure::System("write", name, EACCES);
  }
  inner_->CheckWritable(name);
}

std::string FaultyFileSystem::ReadLink(const std::string& name) {
  Step("read the link", name, EIO);
  return inner_->ReadLink(name);
}

FolderLock FaultyFileSystem::LockFolder() {
  if (StepFails("lock", "the folder")) {
    return {FolderLock::State::kUnsupported, ENOLCK, std::nullopt};
  }
  return inner_->LockFolder();
}

void FaultyFileSystem::UnlockFolder() {
  inner_->UnlockFolder();
}

std::optional<FileInfo> FaultyFileSystem::Stat(const std::string& name) {
  if (StepFails("stat", name)) {
    return std::nullopt;
  }
  return inner_->Stat(name);
}

std::optional<FileInfo> FaultyFileSystem::LinkStat(const std::string& name) {
  if (StepFails("lstat", name)) {
    return std::nullopt;
  }
  return inner_->LinkStat(name);
}

void FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  Step("rename " + from + " to", to, EACCES);
  inner_->Rename(from, to);
}

void FaultyFileSystem::Remove(const std::string& name) {
  Step("remove", name, EACCES);
  inner_->Remove(name);
}

FileSystem::LinkResult FaultyFileSystem::Link(const std::string& existing,
                                              const std::string& new_name) {
  Step("link " + existing + " to", new_name, EIO);
  if (options_.refuse_links) {
    return LinkResult::kRefused;
  }
  if (options_.names_taken > 0) {
    --options_.names_taken;
    return LinkResult::kNameTaken;
  }
  return inner_->Link(existing, new_name);
}

void FaultyFileSystem::SyncFolder() {
  Step("flush the folder", ".", EIO);
  inner_->SyncFolder();
}

std::vector<std::string> FaultyFileSystem::ListFolder() {
  Step("read the folder", ".", EIO);
  return inner_->ListFolder();
}

}  // namespace kvmaint::testing
