#include "pages/extended_real.h"

#include <bit>
#include <cmath>
#include <limits>

namespace kvmaint {
namespace {

constexpr uint64_t kTopBit = uint64_t{1} << 63;

struct Product {
  uint64_t high;
  uint64_t low;
};

// The full 128-bit product, from four 32-bit partial products.
Product Multiply(uint64_t a, uint64_t b) {
  constexpr uint64_t kLowHalf = 0xFFFFFFFFu;
  const uint64_t a_low = a & kLowHalf;
  const uint64_t a_high = a >> 32;
  const uint64_t b_low = b & kLowHalf;
  const uint64_t b_high = b >> 32;
  const uint64_t low_low = a_low * b_low;
  const uint64_t low_high = a_low * b_high;
  const uint64_t high_low = a_high * b_low;
  const uint64_t high_high = a_high * b_high;
  // The middle column's sum fits: each term is below 2^32.
  const uint64_t middle = (low_low >> 32) + (low_high & kLowHalf) + (high_low & kLowHalf);
  return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & kLowHalf)};
}

// `value` shifted right by `shift` (1 to 64 places), rounded to nearest with halves to even.
uint64_t ShiftRightRounded(uint64_t value, int shift) {
  const uint64_t kept = shift == 64 ? 0 : value >> shift;
  const uint64_t dropped = shift == 64 ? value : value & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  const bool up = dropped > half || (dropped == half && (kept & 1) != 0);
  return up ? kept + 1 : kept;
}

}  // namespace

ExtendedReal ExtendedReal::Normalized(uint64_t significand, int exponent) {
  if (significand == 0) {
    return {0, 0};
  }
  const int shift = std::countl_zero(significand);
  return {significand << shift, exponent - shift};
}

ExtendedReal ExtendedReal::FromInteger(uint64_t value) {
  return Normalized(value, 0);
}

ExtendedReal ExtendedReal::FromDouble(double value) {
  // IEEE 754 binary64: 11 exponent bits biased by 1023, 52 fraction bits; an exponent field of 0
  // holds the subnormal numbers, with no hidden bit.
  const auto bits = std::bit_cast<uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0) {
    return Normalized(fraction, -1074);
  }
  return Normalized(fraction | (uint64_t{1} << 52), biased - 1075);
}

ExtendedReal ExtendedReal::Times(ExtendedReal factor) const {
  if (significand_ == 0 || factor.significand_ == 0) {
    return {0, 0};
  }
  Product product = Multiply(significand_, factor.significand_);
  int exponent = exponent_ + factor.exponent_ + 64;
  // Both significands have their top bit set, so the product's top bit is bit 127 or bit 126.
  if ((product.high & kTopBit) == 0) {
    product.high = (product.high << 1) | (product.low >> 63);
    product.low <<= 1;
    --exponent;
  }
  const bool up = product.low > kTopBit || (product.low == kTopBit && (product.high & 1) != 0);
  if (!up) {
    return {product.high, exponent};
  }
  if (product.high == std::numeric_limits<uint64_t>::max()) {
    return {kTopBit, exponent + 1};  // rounded up to the next power of two
  }
  return {product.high + 1, exponent};
}

double ExtendedReal::ToDouble() const {
  if (significand_ == 0) {
    return 0;
  }
  // The number lies in [2^top, 2^(top+1)).
  const int top = exponent_ + 63;
  constexpr int kLargestExponent = 1023;
  constexpr int kSmallestNormalExponent = -1022;
  if (top > kLargestExponent) {
    return std::numeric_limits<double>::infinity();
  }
  // A normal double keeps 53 of the 64 bits; a subnormal one keeps fewer, down to none.
  const int shift = 11 + (top < kSmallestNormalExponent ? kSmallestNormalExponent - top : 0);
  if (shift > 64) {
    return 0;  // below half the smallest subnormal double
  }
  // Exact where the result is a double: `kept` has at most 53 bits. Rounded up past the largest
  // double, it gives infinity.
  const uint64_t kept = ShiftRightRounded(significand_, shift);
  return std::ldexp(static_cast<double>(kept), exponent_ + shift);
}

std::optional<uint64_t> ExtendedReal::ToInteger() const {
  if (significand_ == 0) {
    return 0;
  }
  if (exponent_ > 0) {
    return std::nullopt;
  }
  if (exponent_ == 0) {
    return significand_;
  }
  if (exponent_ < -64) {
    return 0;  // below one half
  }
  return ShiftRightRounded(significand_, -exponent_);
}

}  // namespace kvmaint
