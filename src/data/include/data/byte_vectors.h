#pragma once

#include <cstdint>
#include <cstring>

namespace kvmaint {

// Sixteen bytes of a record at a time, for the scans that pass over every record of a file.
// These are GCC's and clang's vector types: the compiler picks the instructions the target has.
typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef int16_t I16x8 __attribute__((vector_size(16)));

template <typename Vector>
Vector LoadVector(const void* bytes) {
  Vector vector;
  std::memcpy(&vector, bytes, sizeof vector);
  return vector;
}

// The same byte in every lane.
inline U8x16 EveryByte(uint8_t byte) {
  return U8x16{} + byte;
}

// Comparisons lane by lane: all ones where they hold, else zero.
inline U8x16 Equal(U8x16 a, U8x16 b) {
  return reinterpret_cast<U8x16>(a == b);
}
inline U8x16 Below(U8x16 a, U8x16 b) {
  return reinterpret_cast<U8x16>(a < b);
}

// The lower and the higher of each lane.
template <typename Vector>
Vector Lower(Vector a, Vector b) {
  return a < b ? a : b;
}
template <typename Vector>
Vector Higher(Vector a, Vector b) {
  return a > b ? a : b;
}

// The top bit of each byte, byte 0 in bit 0: where a comparison held.
inline uint32_t ByteMask(U8x16 vector) {
#if defined(__SSE2__)
  typedef char Chars __attribute__((vector_size(16)));
  return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<Chars>(vector)));
#else
  uint32_t mask = 0;
  for (int i = 0; i < 16; ++i) {
    mask |= static_cast<uint32_t>(vector[i] >> 7) << i;
  }
  return mask;
#endif
}

// Whether any bit of a vector (a comparison's result, say) is set.
template <typename Vector>
bool AnySet(Vector vector) {
  static_assert(sizeof vector == 16);
  uint64_t halves[2];
  std::memcpy(halves, &vector, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace kvmaint
