/*
 * Wraps another file system and makes chosen operations fail, so that callers can be driven
 * through their error paths. Most calls first pass through StepFails, which numbers and logs them,
 * and then go on to the inner system unless that number is due to fail. Files opened here are
 * wrapped as well and report to the same counter. The counter, log and options sit in one shared
 * state, so numbering runs on across files and opened folders.
 */
#include "support/faulty_file_system.h"

#include <algorithm>
#include <cerrno>

#include "platform/failure.h"

namespace kvmaint::testing {

namespace {

// Keeps a reference to the file system that opened it, which must therefore outlive the file.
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
    // A failing write that would grow the file leaves a partial result, like a disk filling up:
    // the part inside the old size plus half of the growth. With a size of 100, an offset of 80
    // and a length of 60, within is 20 and 20 + 40 / 2 = 40 bytes are written, ending at 120. A
    // write that stays inside the old size changes nothing before it throws.
    if (fs_.StepFails("write", name_)) {
      const int64_t size = inner_->Size();
      const int64_t end = offset + static_cast<int64_t>(length);
      if (end > size) {
        // The clamp gives 0 when the offset lies past the end, where size - offset is negative.
        const int64_t within = std::clamp<int64_t>(size - offset, 0, end - offset);
        inner_->WriteAt(offset, buffer, static_cast<size_t>(within + (end - offset - within) / 2));
      }
      throw Failure::System("write", name_, ENOSPC);
    }
    inner_->WriteAt(offset, buffer, length);
  }
  void Truncate(int64_t length) override {
    fs_.Step("truncate", name_, EIO);
    inner_->Truncate(length);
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
    : inner_(std::move(inner)), state_(std::make_shared<State>()) {
  state_->options = std::move(options);
}

FaultyFileSystem::FaultyFileSystem(std::shared_ptr<State> state, std::unique_ptr<FileSystem> inner)
    : inner_(std::move(inner)), state_(std::move(state)) {}

// Counts from 1 and logs before anything is decided, so a failing operation is in the log too. The
// callback runs before the inner operation and sees its number. Only fail_at sets the failed flag;
// fail_also_at fails its operation without it.
bool FaultyFileSystem::StepFails(const std::string& what, const std::string& name) {
  State& state = *state_;
  ++state.count;
  state.log.push_back(what + " " + name);
  if (state.options.on_operation) {
    state.options.on_operation(state.count);
  }
  if (state.count == state.options.fail_at) {
    state.failed = true;
    return true;
  }
  return state.count == state.options.fail_also_at;
}

void FaultyFileSystem::Step(const std::string& what, const std::string& name, int error_number) {
  if (StepFails(what, name)) {
    throw Failure::System(what, name, error_number);
  }
}

std::unique_ptr<File> FaultyFileSystem::Open(const std::string& name, OpenMode mode) {
  Step("open", name, EACCES);
  // A read-only name still opens in the two reading modes; any other mode is refused after the
  // step has been counted.
  if (state_->options.read_only.count(name) != 0 && mode != OpenMode::kReadOnly &&
      mode != OpenMode::kDataFileForReading) {
    throw Failure::System("open", name, EACCES);
  }
  return std::make_unique<FaultyFile>(inner_->Open(name, mode), name, *this);
}

// Not counted as an operation, so asking for holders never shifts the numbers that fail_at refers
// to.
FileHolders FaultyFileSystem::FindHolders(const std::string& name) {
  if (state_->options.holders) {
    return state_->options.holders(name);
  }
  return inner_->FindHolders(name);
}

std::unique_ptr<WriterWatch> FaultyFileSystem::WatchForWriters(const std::string& name) {
  const Options& options = state_->options;
  // An explicit watch_writers wins. Left unset, the watch is on only when neither on_operation nor
  // holders is set.
  if (!options.watch_writers.value_or(!options.on_operation && !options.holders)) {
    return nullptr;
  }
  return inner_->WatchForWriters(name);
}

std::unique_ptr<File> FaultyFileSystem::CreateNew(const std::string& name,
                                                  const std::string& shown_name) {
  Step("create", shown_name, EACCES);
  // Counts down: with 2, two attempts find the name taken and the third reaches the inner system.
  // Link draws on the same number.
  if (state_->options.names_taken > 0) {
    --state_->options.names_taken;
    return nullptr;
  }
  std::unique_ptr<File> file = inner_->CreateNew(name, shown_name);
  // A null from the inner system is passed on as it is, because a wrapper around it would hide the
  // result and crash on first use.
  if (file == nullptr) {
    return nullptr;
  }
  return std::make_unique<FaultyFile>(std::move(file), shown_name, *this);
}

void FaultyFileSystem::CheckWritable(const std::string& name) {
  Step("check writing", name, EACCES);
  if (state_->options.read_only.count(name) != 0) {
    throw Failure::System("write", name, EACCES);
  }
  inner_->CheckWritable(name);
}

std::string FaultyFileSystem::ReadLink(const std::string& name) {
  Step("read the link", name, EIO);
  return inner_->ReadLink(name);
}

FolderLock FaultyFileSystem::LockFolder() {
  // A failed lock is returned as unsupported, not thrown. StepFails stands first so that the
  // attempt is counted even when refuse_locks is set.
  if (StepFails("lock", "the folder") || state_->options.refuse_locks) {
    return {FolderLock::State::kUnsupported, ENOLCK, std::nullopt};
  }
  if (state_->options.busy_locks > 0) {
    --state_->options.busy_locks;
    return {FolderLock::State::kBusy, 0, std::nullopt};
  }
  return inner_->LockFolder();
}

std::optional<LockHolder> FaultyFileSystem::FolderLockHolder() {
  if (state_->options.folder_holder) {
    return state_->options.folder_holder();
  }
  if (state_->options.refuse_locks) {
    return std::nullopt;
  }
  return inner_->FolderLockHolder();
}

void FaultyFileSystem::UnlockFolder() {
  inner_->UnlockFolder();
}

std::optional<FileInfo> FaultyFileSystem::Stat(const std::string& name) {
  // The scripted failure shows as an empty result here and in LinkStat, where Step would have
  // thrown.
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
  // The source name goes into the step's text, so the log entry reads "rename A to B".
  Step("rename " + from + " to", to, EACCES);
  inner_->Rename(from, to);
}

bool FaultyFileSystem::Exchange(const std::string& a, const std::string& b) {
  Step("exchange " + a + " and", b, EIO);
  // A refusal is a return value and still counts as an operation, unlike a scripted failure, which
  // throws.
  if (state_->options.refuse_exchange) {
    return false;
  }
  return inner_->Exchange(a, b);
}

void FaultyFileSystem::Remove(const std::string& name) {
  Step("remove", name, EACCES);
  inner_->Remove(name);
}

FileSystem::LinkResult FaultyFileSystem::Link(const std::string& existing,
                                              const std::string& new_name) {
  Step("link " + existing + " to", new_name, EIO);
  if (state_->options.refuse_links) {
    return LinkResult::kRefused;
  }
  if (state_->options.names_taken > 0) {
    --state_->options.names_taken;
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

std::unique_ptr<FileSystem> FaultyFileSystem::OpenFolder(const std::string& path) {
  Step("open the folder", path, EACCES);
  // The opened folder shares this state, so fail_at can name an operation inside it. Its files
  // refer to the new object, not to this one.
  return std::unique_ptr<FileSystem>(new FaultyFileSystem(state_, inner_->OpenFolder(path)));
}

}  // namespace kvmaint::testing
