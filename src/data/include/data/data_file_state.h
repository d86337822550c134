#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/file_system.h"

namespace kvmaint {

// XXH3-64 (xxHash) of a byte stream fed in pieces of any size.
class ContentDigest {
 public:
  ContentDigest();
  ~ContentDigest();
  ContentDigest(const ContentDigest&) = delete;
  ContentDigest& operator=(const ContentDigest&) = delete;

  void Add(std::span<const uint8_t> bytes);
  uint64_t Value() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// XXH3-64 of one piece of bytes at once: for many small pieces (a digest for each record),
// which a ContentDigest's state would cost an allocation each.
uint64_t DigestOf(std::span<const uint8_t> bytes);

// Which file a data file name stands for and what it holds, so that EDIT can tell whether the
// game or another operator changed it while the page was being edited. A size and time check
// would miss the game's same-size writes in place within one clock tick.
struct DataFileState {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  uint64_t digest = 0;

  friend bool operator==(const DataFileState&, const DataFileState&) = default;
};

// The state of the file `name` now, reading it whole (a missing file has a state of its own).
DataFileState ReadDataFileState(FileSystem& fs, const std::string& name);

}  // namespace kvmaint
