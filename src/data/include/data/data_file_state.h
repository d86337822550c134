#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/file_system.h"

namespace kvmaint {

// A 64-bit digest of a byte stream fed in pieces of any size. Any change confined to one aligned
// 8-byte word always changes it; other changes go unseen with a chance of about 2^-64.
class ContentDigest {
 public:
  void Add(std::span<const uint8_t> bytes);
  uint64_t Value() const;

 private:
  void AddWord(uint64_t word);

  uint64_t state_ = 0x243F6A8885A308D3;
  uint64_t length_ = 0;
  std::array<uint8_t, 8> pending_{};
  size_t pending_length_ = 0;
};

// Which file a data file name stands for and what it holds, so that EDIT can tell whether the
// game or another operator changed it while the page was being edited. A size and time check
// would miss the game's same-size writes in place within one clock tick.
struct DataFileState {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  uint64_t digest = 0;

  friend bool operator==(const DataFileState&, const DataFileState&) = default;
};

// The state of the file `name` now, reading it whole (a missing file has a state of its own).
DataFileState ReadDataFileState(FileSystem& fs, const std::string& name);

}  // namespace kvmaint
