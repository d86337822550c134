#include "data/data_file_state.h"

#include <bit>
#include <cstring>
#include <vector>

namespace kvmaint {

namespace {

constexpr size_t kBlockSize = 256 * 1024;
constexpr uint64_t kWordFactor = 0x9E3779B97F4A7C15;
constexpr uint64_t kStateFactor = 0xC2B2AE3D27D4EB4F;

uint64_t RotateLeft(uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

// Spreads every input bit over the whole result, one to one.
uint64_t Finish(uint64_t value) {
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCD;
  value ^= value >> 33;
  value *= 0xC4CEB9FE1A85EC53;
  value ^= value >> 33;
  return value;
}

uint64_t LittleEndianWord(const uint8_t* bytes, size_t length) {
  uint64_t word = 0;
  for (size_t i = length; i-- > 0;) {
    word = (word << 8) | bytes[i];
  }
  return word;
}

// The same for a whole word, in one load: the digest of a user file runs at the speed of reading.
uint64_t LittleEndianWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

}  // namespace

// Each step maps the state one to one for a given word and the word one to one for a given
// state, which is why a change within one word cannot cancel out.
void ContentDigest::AddWord(uint64_t word) {
  state_ = RotateLeft(state_ ^ (word * kWordFactor), 31) * kStateFactor;
}

void ContentDigest::Add(std::span<const uint8_t> bytes) {
  length_ += bytes.size();
  size_t next = 0;
  while (pending_length_ != 0 && next < bytes.size()) {
    pending_[pending_length_++] = bytes[next++];
    if (pending_length_ == pending_.size()) {
      AddWord(LittleEndianWord(pending_.data(), pending_.size()));
      pending_length_ = 0;
    }
  }
  for (; bytes.size() - next >= 8; next += 8) {
    AddWord(LittleEndianWord(bytes.data() + next));
  }
  for (; next < bytes.size(); ++next) {
    pending_[pending_length_++] = bytes[next];
  }
}

uint64_t ContentDigest::Value() const {
  ContentDigest last = *this;
  last.AddWord(LittleEndianWord(pending_.data(), pending_length_));
  last.AddWord(length_);
  return Finish(last.state_);
}

DataFileState ReadDataFileState(FileSystem& fs, const std::string& name) {
  DataFileState state;
  if (!fs.Stat(name)) {
    return state;
  }
  // Identity and content both from the one open file, so that they cannot belong to two.
  std::unique_ptr<File> file = fs.Open(name, OpenMode::kReadOnly);
  const FileInfo info = file->Info();
  state.exists = true;
  state.device = info.device;
  state.inode = info.inode;
  ContentDigest digest;
  std::vector<uint8_t> block(kBlockSize);
  size_t length;
  while ((length = file->ReadAt(state.size, block.data(), block.size())) > 0) {
    digest.Add(std::span<const uint8_t>(block.data(), length));
    state.size += static_cast<int64_t>(length);
  }
  file->Close();
  state.digest = digest.Value();
  return state;
}

}  // namespace kvmaint
