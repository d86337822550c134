#pragma once

#include <map>
#include <string>
#include <vector>

namespace kvmaint::testing {

// A scratch folder removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Has(const std::string& name) const;
  // Every regular file and link of the folder with its bytes (a link as "-> target", a file
  // that cannot be opened as "<cannot be read>").
  std::map<std::string, std::string> Snapshot() const;

 private:
  std::string path_;
};

// A new folder of this process's own in the system's folder for temporary files (TMPDIR, else
// /tmp; on Windows the user's temporary folder), its name `prefix` and a few random characters.
// Throws std::runtime_error when none can be made.
std::string MakeScratchFolder(const std::string& prefix);

// Bytes of the records, back to back.
template <typename Record>
std::string Bytes(const std::vector<Record>& records) {
  std::string bytes;
  for (const Record& record : records) {
    bytes.append(reinterpret_cast<const char*>(record.bytes().data()), record.bytes().size());
  }
  return bytes;
}

}  // namespace kvmaint::testing
