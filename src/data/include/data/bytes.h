/*
 * Holds a record as the exact bytes of the file and decodes a field only when it is asked for. A
 * setter changes just its own field's bytes, so the rest of a record goes back as it was read.
 * Integers are put together byte by byte, so the result does not depend on the host's byte order.
 * Offsets are not checked: the caller keeps the whole field inside N.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvmaint {

// Fixed-size record bytes with little-endian integer and fixed-width text access at byte offsets.
template <size_t N>
class RecordBytes {
 public:
  static constexpr size_t kSize = N;

  std::array<uint8_t, N>& bytes() { return bytes_; }
  const std::array<uint8_t, N>& bytes() const { return bytes_; }

  int16_t Int16At(size_t offset) const {
    // Bytes FE FF give 0xFFFE, which the signed cast turns into -2.
    return static_cast<int16_t>(static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8)));
  }
  void SetInt16At(size_t offset, int16_t value) {
    auto bits = static_cast<uint16_t>(value);
    bytes_[offset] = static_cast<uint8_t>(bits & 0xFF);
    bytes_[offset + 1] = static_cast<uint8_t>(bits >> 8);
  }
  int64_t Int64At(size_t offset) const {
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i) {
      bits |= static_cast<uint64_t>(bytes_[offset + i]) << (8 * i);
    }
    return static_cast<int64_t>(bits);
  }
  void SetInt64At(size_t offset, int64_t value) {
    auto bits = static_cast<uint64_t>(value);
    for (size_t i = 0; i < 8; ++i) {
      bytes_[offset + i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFF);
    }
  }
  // All `width` stored characters, untrimmed.
  std::string_view TextAt(size_t offset, size_t width) const {
    // The view points into this record: later writes show through it, and it must not outlive the
    // record.
    return {reinterpret_cast<const char*>(bytes_.data() + offset), width};
  }
  // The text, cut at `width` and padded with blanks to it.
  void SetTextAt(size_t offset, size_t width, std::string_view text) {
    for (size_t i = 0; i < width; ++i) {
      bytes_[offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '};
    }
  }

  friend bool operator==(const RecordBytes&, const RecordBytes&) = default;

 private:
  std::array<uint8_t, N> bytes_{};
};

}  // namespace kvmaint
