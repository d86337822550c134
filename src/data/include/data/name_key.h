#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "data/byte_vectors.h"
#include "data/data_files.h"
#include "data/records.h"

namespace kvmaint {

// A stored name as the lookup by name compares it: trimmed of blanks and NULs
// (TrimBlanksAndNuls), at most the field's 30 bytes. The bytes are zero-padded and the last one
// holds the length, so that two keys are equal exactly when their 32 bytes are. For the scans
// that make a key for every record of a file.
struct NameKey {
  std::array<char, 32> bytes{};
  size_t length() const { return static_cast<uint8_t>(bytes[31]); }
  std::string_view view() const { return {bytes.data(), length()}; }
  friend bool operator==(const NameKey& a, const NameKey& b) {
    return std::memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) == 0;
  }
  uint64_t Hash() const {
    // Four products side by side, then one mix that brings the high bits down to the low ones
    // a table's position takes.
    constexpr uint64_t kFactors[4] = {0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u,
                                      0xD6E8FEB86659FD93u};
    uint64_t words[4];
    std::memcpy(words, bytes.data(), sizeof words);
    uint64_t hash = words[0] * kFactors[0] + words[1] * kFactors[1] + words[2] * kFactors[2] +
                    words[3] * kFactors[3];
    hash ^= hash >> 32;
    hash *= 0x94D049BB133111EBu;
    return hash ^ (hash >> 29);
  }
};

// The key of a stored name (its first 30 bytes count), byte by byte.
NameKey KeyOf(std::string_view stored);

// KeyOf for the name at the start of a user record, sixteen bytes at a time. The record goes on
// past the name, so 32 bytes can be read; the two after the name are left out. Inline: it runs
// for every record of a scan.
inline NameKey KeyOfRecordName(const uint8_t* record) {
  static_assert(kUserRecordLength >= 32 && UserRecord::kFullName == 0);
  if (record[0] == ' ' || record[0] == '\0') {
    // A name with leading blanks, which is rare, is trimmed byte by byte.
    return KeyOf({reinterpret_cast<const char*>(record), 30});
  }
  constexpr U8x16 kFirstIndexes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const U8x16 indexes[2] = {kFirstIndexes, kFirstIndexes + 16};
  U8x16 halves[2] = {LoadVector<U8x16>(record), LoadVector<U8x16>(record + 16)};
  // The name ends after its last byte that is neither a blank nor a NUL.
  uint32_t kept = 0;
  for (size_t i = 0; i < 2; ++i) {
    const U8x16 in_name = Below(indexes[i], EveryByte(30));
    kept |= ByteMask(~(Equal(halves[i], EveryByte(' ')) | Equal(halves[i], U8x16{})) & in_name)
            << (16 * i);
  }
  const size_t end = 32 - static_cast<size_t>(std::countl_zero(kept));
  // The length goes in the last byte with the rest, so that the key is stored in two whole
  // vectors: a byte stored apart would keep the processor from handing them on to the reads
  // that follow.
  const auto length = static_cast<uint8_t>(end);
  halves[0] &= Below(indexes[0], EveryByte(length));
  halves[1] = (halves[1] & Below(indexes[1], EveryByte(length))) |
              (Equal(indexes[1], EveryByte(31)) & EveryByte(length));
  NameKey key;
  std::memcpy(key.bytes.data(), halves, sizeof halves);
  return key;
}

// The 32 bytes at the start of a user record: its stored name, with the two bytes after it
// made zero.
inline void LoadStoredName(const uint8_t* record, U8x16 (&halves)[2]) {
  static_assert(kUserRecordLength >= 32 && UserRecord::kFullName == 0);
  constexpr U8x16 kNameBytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0};
  halves[0] = LoadVector<U8x16>(record);
  halves[1] = LoadVector<U8x16>(record + 16) & kNameBytes;
}

// Whether two user records store the same name, byte for byte, compared sixteen bytes at a
// time: the quick test of a scan that looks for a name where it stood. Inline, as above.
inline bool SameStoredName(const uint8_t* a, const uint8_t* b) {
  U8x16 first[2];
  U8x16 second[2];
  LoadStoredName(a, first);
  LoadStoredName(b, second);
  return !AnySet((first[0] ^ second[0]) | (first[1] ^ second[1]));
}

}  // namespace kvmaint
