#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kvmaint {

// Writes a file that replaces another safely: the bytes go to a temporary file beside the
// target, which Commit() flushes and renames over it, so that an earlier file (a page being
// edited) is never half overwritten. Without Commit() the temporary file is removed and the
// target stays as it was. A target its owner made read-only is refused (Failure) before anything
// is written.
class SafeFileWriter {
 public:
  static constexpr std::string_view kTemporaryExtension = ".~TX";

  // `remove_leftovers`: files half written by runs that were killed go first; only a run that
  // holds the folder's lock may know that no other run is writing one.
  SafeFileWriter(FileSystem& fs, std::string target, bool remove_leftovers);
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // The bytes, at the end of what was written so far.
  void Append(std::string_view bytes);
  void Commit();

 private:
  FileSystem& fs_;
  std::string target_;
  std::string temporary_;
  std::unique_ptr<File> file_;
  int64_t written_ = 0;
  bool committed_ = false;
};

}  // namespace kvmaint
