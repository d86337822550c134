#pragma once

#include <cstdint>
#include <optional>

namespace kvmaint {

// A real number of at least zero held as a 64-bit significand and a binary exponent, each
// product rounded to 64 significant bits, to nearest with halves to even: the arithmetic the
// page's numbers are read with. Done in plain integers, so that every target reads a page's
// number to the same double, whatever width its long double has. The exponent's range is far
// wider than the page's numbers need, so nothing here overflows or becomes subnormal.
class ExtendedReal {
 public:
  // Exactly the integer.
  static ExtendedReal FromInteger(uint64_t value);
  // Exactly the magnitude of a finite double.
  static ExtendedReal FromDouble(double value);

  // The product, rounded to a 64-bit significand.
  ExtendedReal Times(ExtendedReal factor) const;
  // Rounded once to the nearest double, subnormal ones included; infinity beyond the largest.
  double ToDouble() const;
  // The nearest integer, halves to even; nullopt from 2^64 on.
  std::optional<uint64_t> ToInteger() const;

 private:
  ExtendedReal(uint64_t significand, int exponent)
      : significand_(significand), exponent_(exponent) {}
  static ExtendedReal Normalized(uint64_t significand, int exponent);

  uint64_t significand_ = 0;  // its top bit set; zero only for the number 0
  int exponent_ = 0;          // the number is significand_ x 2^exponent_
};

}  // namespace kvmaint
