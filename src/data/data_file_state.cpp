#include "data/data_file_state.h"

#include <xxhash.h>

#include <new>
#include <vector>

namespace kvmaint {

namespace {

constexpr size_t kBlockSize = 256 * 1024;

}  // namespace

struct ContentDigest::State {
  XXH3_state_t* xxh = XXH3_createState();
  State() {
    if (xxh == nullptr) {
      throw std::bad_alloc();
    }
    XXH3_64bits_reset(xxh);
  }
  ~State() { XXH3_freeState(xxh); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

ContentDigest::ContentDigest() : state_(std::make_unique<State>()) {}
ContentDigest::~ContentDigest() = default;

void ContentDigest::Add(std::span<const uint8_t> bytes) {
  XXH3_64bits_update(state_->xxh, bytes.data(), bytes.size());
}

uint64_t ContentDigest::Value() const {
  return XXH3_64bits_digest(state_->xxh);
}

uint64_t DigestOf(std::span<const uint8_t> bytes) {
  // XXH3 hashes up to 240 bytes by a shorter path than longer inputs: a user record of 308
  // bytes costs about half the instructions as 240 bytes, then the rest seeded with their
  // digest, which RESTORE and DELETE feel on a full file.
  constexpr size_t kShortPath = 240;
  if (bytes.size() <= kShortPath) {
    return XXH3_64bits(bytes.data(), bytes.size());
  }
  const uint64_t head = XXH3_64bits(bytes.data(), kShortPath);
  return XXH3_64bits_withSeed(bytes.data() + kShortPath, bytes.size() - kShortPath, head);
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
