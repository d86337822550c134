#include "platform/file_names.h"

#include <algorithm>
#include <vector>

#include "platform/failure.h"

namespace kvmaint {

namespace {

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
  void Rename(const std::string& from, const std::string& to) override {
    inner_->Rename(StoredName(from), StoredName(to));
  }
  void Remove(const std::string& name) override { inner_->Remove(StoredName(name)); }
  bool Link(const std::string& existing, const std::string& new_name) override {
    return inner_->Link(StoredName(existing), StoredName(new_name));
  }
  void SyncFolder() override { inner_->SyncFolder(); }
  std::vector<std::string> ListFolder() override { return inner_->ListFolder(); }
  // Another folder holds the tool's own files, whose names it never has to look up.
  std::unique_ptr<FileSystem> OpenFolder(const std::string& path) override {
    return inner_->OpenFolder(path);
  }

  std::string StoredName(const std::string& name) override {
    if (inner_->LinkStat(name)) {
      return name;
    }
    // A lower-case name (a sibling of a lower-case file) still prefers the tool's own name.
    const std::string upper = UpperCaseName(name);
    if (upper != name && inner_->LinkStat(upper)) {
      return upper;
    }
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

std::unique_ptr<FileSystem> MakeCaseFoldingFileSystem(std::unique_ptr<FileSystem> inner) {
  return std::make_unique<CaseFoldingFileSystem>(std::move(inner));
}

}  // namespace kvmaint
