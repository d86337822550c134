/*
 * Derives the names of sibling and temporary files and finds, in a folder whose entries may be in
 * any case, the entry a name stands for. The wrapping file system resolves names through
 * StoredName and hands the result to the file system it owns. The helpers for temporary files work
 * on whichever FileSystem they are given, listing leftovers by extension and removing them.
 */
#include "platform/file_names.h"

#include <algorithm>
#include <random>
#include <vector>

#include "platform/failure.h"

namespace kvmaint {

namespace {

// Plain ASCII ranges rather than tolower, so the result does not depend on the locale and bytes
// above 127 pass unchanged.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCaseName(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = Upper(c);
  }
  return result;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) {
      return false;
    }
  }
  return true;
}

// Names are looked up afresh at each call, not cached, since the folder may change in between. A
// new override that takes an existing entry's name must call StoredName too, or it would miss
// entries stored in another case.
class CaseFoldingFileSystem : public FileSystem {
 public:
  explicit CaseFoldingFileSystem(std::unique_ptr<FileSystem> inner) : inner_(std::move(inner)) {}

  std::unique_ptr<File> Open(const std::string& name, OpenMode mode) override {
    return inner_->Open(StoredName(name), mode);
  }
  std::optional<FileInfo> Stat(const std::string& name) override {
    return inner_->Stat(StoredName(name));
  }
  std::optional<FileInfo> LinkStat(const std::string& name) override {
    return inner_->LinkStat(StoredName(name));
  }
  bool Exchange(const std::string& a, const std::string& b) override {
    return inner_->Exchange(StoredName(a), StoredName(b));
  }
  // The target is resolved too: with karvelon.old in the folder, a rename to KARVELON.OLD replaces
  // that entry instead of leaving two spellings side by side.
  void Rename(const std::string& from, const std::string& to) override {
    inner_->Rename(StoredName(from), StoredName(to));
  }
  std::unique_ptr<File> CreateNew(const std::string& name, const std::string& shown_name) override {
    return inner_->CreateNew(name, shown_name);  // the tool's own name, as it stands
  }
  void CheckWritable(const std::string& name) override { inner_->CheckWritable(StoredName(name)); }
  std::string ReadLink(const std::string& name) override {
    return inner_->ReadLink(StoredName(name));
  }
  FileHolders FindHolders(const std::string& name) override {
    return inner_->FindHolders(StoredName(name));
  }
  std::unique_ptr<WriterWatch> WatchForWriters(const std::string& name) override {
    return inner_->WatchForWriters(StoredName(name));
  }
  FolderLock LockFolder() override { return inner_->LockFolder(); }
  std::optional<LockHolder> FolderLockHolder() override { return inner_->FolderLockHolder(); }
  void RemoveIfKilled(const std::string& name) override {
    // An empty name cancels an earlier request and stands for no entry, so it goes on without a
    // lookup.
    inner_->RemoveIfKilled(name.empty() ? name : StoredName(name));
  }
  void UnlockFolder() override { inner_->UnlockFolder(); }
  void Remove(const std::string& name) override { inner_->Remove(StoredName(name)); }
  LinkResult Link(const std::string& existing, const std::string& new_name) override {
    return inner_->Link(StoredName(existing), StoredName(new_name));
  }
  void SyncFolder() override { inner_->SyncFolder(); }
  std::vector<std::string> ListFolder() override { return inner_->ListFolder(); }
  // Another folder holds the tool's own files, whose names it never has to look up.
  std::unique_ptr<FileSystem> OpenFolder(const std::string& path) override {
    return inner_->OpenFolder(path);
  }

  std::string StoredName(const std::string& name) override {
    // LinkStat, not Stat, so a symbolic link that points nowhere still counts as an entry of that
    // name.
    if (inner_->LinkStat(name)) {
      return inner_->StoredName(name);  // on Windows, found in any case
    }
    // A lower-case name (a sibling of a lower-case file) still prefers the tool's own name.
    const std::string upper = UpperCaseName(name);
    if (upper != name && inner_->LinkStat(upper)) {
      return upper;
    }
    // For KARVELON.DAT in a folder holding only Karvelon.dat, both earlier checks fall through and
    // this scan returns Karvelon.dat; were KARVELON.dat there as well, it would throw and list
    // both.
    std::vector<std::string> matches;
    for (std::string& entry : inner_->ListFolder()) {
      if (SameIgnoringCase(entry, name)) {
        matches.push_back(std::move(entry));
      }
    }
    if (matches.empty()) {
      return name;
    }
    if (matches.size() > 1) {
      std::sort(matches.begin(), matches.end());  // the folder's order is arbitrary
      std::string listed;
      for (const std::string& match : matches) {
        listed += (listed.empty() ? "" : ", ") + match;
      }
      throw Failure("several files stand for " + upper + " (" + listed +
                    "); rename all but one of them");
    }
    return matches.front();
  }

 private:
  std::unique_ptr<FileSystem> inner_;
};

}  // namespace

std::string SiblingName(const std::string& name, std::string_view extension) {
  size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string old_extension = dot == std::string::npos ? std::string() : name.substr(dot);
  std::string result = stem;
  for (size_t i = 0; i < extension.size(); ++i) {
    char c = extension[i];
    bool lower = i < old_extension.size() && old_extension[i] >= 'a' && old_extension[i] <= 'z';
    result += lower ? Lower(c) : Upper(c);
  }
  return result;
}

std::string TemporaryName(std::string_view extension) {
  static constexpr std::string_view kSymbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, kSymbols.size() - 1);
  std::string name;
  for (int i = 0; i < 8; ++i) {
    name += kSymbols[pick(random)];
  }
  return name + UpperCaseName(extension);
}

TemporaryFile CreateTemporaryFile(FileSystem& fs, std::string_view extension,
                                  const std::string& made_file) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string name = TemporaryName(extension);
    const std::string shown = made_file + " (temporary file " + name + ")";
    if (std::unique_ptr<File> file = fs.CreateNew(name, shown)) {
      return {name, std::move(file)};
    }
  }
  throw Failure("cannot find a free temporary name for " + made_file + " after " +
                std::to_string(kTemporaryAttempts) + " attempts");
}

std::vector<std::string> TemporaryFiles(FileSystem& fs, std::string_view extension) {
  std::vector<std::string> found;
  const std::string wanted = UpperCaseName(extension);
  for (std::string& entry : fs.ListFolder()) {
    // The strict size test keeps the subtraction from wrapping and skips an entry that is nothing
    // but the extension: for .~TX, A.~TX passes with 5 characters against 4.
    if (entry.size() > wanted.size() &&
        SameIgnoringCase(std::string_view(entry).substr(entry.size() - wanted.size()), wanted)) {
      found.push_back(std::move(entry));
    }
  }
  std::sort(found.begin(), found.end());  // the folder's order is arbitrary
  return found;
}

// Removal goes by extension alone, so the extension must be one that only the tool's temporary
// files use; an empty one would match every entry.
void RemoveLeftovers(FileSystem& fs, std::string_view extension, const std::string& made_file) {
  for (const std::string& leftover : TemporaryFiles(fs, extension)) {
    try {
      fs.Remove(leftover);
    } catch (const Failure& failure) {
      // Reworded to name the made file but with the same error number, as in: cannot remove the
      // leftover AB12CD34.~TX of KARVELON.DAT: Permission denied. The first failure ends the loop,
      // leaving later entries in place.
      throw Failure::System("remove the leftover " + leftover + " of", made_file,
                            failure.error_number());
    }
  }
}

std::unique_ptr<FileSystem> MakeCaseFoldingFileSystem(std::unique_ptr<FileSystem> inner) {
  return std::make_unique<CaseFoldingFileSystem>(std::move(inner));
}

}  // namespace kvmaint
