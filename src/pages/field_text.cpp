#include "pages/field_text.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace kvmaint {
namespace {

constexpr size_t kSignificantDigits = 15;

// The exact decimal value of a finite positive double: its digits, most significant first, and
// the power of ten of the last one. Developed with a big integer rather than printf, because the
// rounding must be halves away from zero on the exact value (printf rounds halves to even) and
// must not depend on the locale's decimal point.
struct ExactDecimal {
  std::string digits;
  int last_digit_exponent = 0;
};

ExactDecimal ExpandExactly(double magnitude) {
  constexpr uint64_t kLimbBase = 1000000000;  // nine decimal digits per limb, least first
  int binary_exponent = 0;
  const double fraction = std::frexp(magnitude, &binary_exponent);
  // Every double is an integer below 2^53 times a power of two.
  uint64_t integer = static_cast<uint64_t>(std::ldexp(fraction, 53));
  binary_exponent -= 53;

  std::vector<uint64_t> limbs;
  for (; integer != 0; integer /= kLimbBase) {
    limbs.push_back(integer % kLimbBase);
  }
  const auto multiply = [&limbs](uint64_t factor) {
    uint64_t carry = 0;
    for (uint64_t& limb : limbs) {
      const uint64_t product = limb * factor + carry;
      limb = product % kLimbBase;
      carry = product / kLimbBase;
    }
    for (; carry != 0; carry /= kLimbBase) {
      limbs.push_back(carry % kLimbBase);
    }
  };

  ExactDecimal exact;
  if (binary_exponent >= 0) {
    // Factors of at most 2^29 keep limb * factor + carry within 64 bits.
    for (int left = binary_exponent; left > 0; left -= 29) {
      multiply(uint64_t{1} << (left < 29 ? left : 29));
    }
  } else {
    // m / 2^k = m * 5^k / 10^k; factors of at most 5^13 keep the products within 64 bits.
    int left = -binary_exponent;
    for (; left >= 13; left -= 13) {
      multiply(1220703125);
    }
    uint64_t factor = 1;
    for (; left > 0; --left) {
      factor *= 5;
    }
    multiply(factor);
    exact.last_digit_exponent = binary_exponent;
  }

  exact.digits = std::to_string(limbs.back());
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(limbs[i]);
    exact.digits.append(9 - limb.size(), '0');
    exact.digits += limb;
  }
  return exact;
}

std::string ExponentText(int exponent) {
  std::string text(1, exponent < 0 ? '-' : '+');
  const std::string magnitude = std::to_string(std::abs(exponent));
  if (magnitude.size() < 2) {
    text += '0';
  }
  return text + magnitude;
}

// The double nearest n / 10000. Above 2^53 a conversion of n followed by a division would round
// twice, so the quotient is developed exactly to 64 bits plus a sticky bit, which one conversion
// then rounds correctly.
double TenThousandthsToDouble(int64_t n) {
  constexpr uint64_t kDivisor = 10000;
  const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  if (magnitude == 0) {
    return 0.0;
  }
  uint64_t quotient = magnitude / kDivisor;
  uint64_t remainder = magnitude % kDivisor;
  int exponent = 0;
  while (quotient < (uint64_t{1} << 63)) {
    remainder *= 2;
    quotient *= 2;
    if (remainder >= kDivisor) {
      remainder -= kDivisor;
      quotient |= 1;
    }
    --exponent;
  }
  if (remainder != 0) {
    quotient |= 1;
  }
  const double x = std::ldexp(static_cast<double>(quotient), exponent);
  return n < 0 ? -x : x;
}

}  // namespace

std::string FormatTrimmedNumber(int16_t value) {
  return std::to_string(value);
}

std::string FormatReal(double value) {
  if (std::isnan(value)) {
    return "NAN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-INF" : "INF";
  }
  if (value == 0) {
    return "0";
  }
  const ExactDecimal exact = ExpandExactly(std::fabs(value));
  std::string digits = exact.digits;
  int exponent = exact.last_digit_exponent + static_cast<int>(digits.size()) - 1;
  if (digits.size() > kSignificantDigits) {
    // The digit after the 15th is 5 or more exactly when the remainder is at least one half.
    const bool round_up = digits[kSignificantDigits] >= '5';
    digits.resize(kSignificantDigits);
    if (round_up) {
      size_t i = digits.size();
      for (; i > 0 && digits[i - 1] == '9'; --i) {
        digits[i - 1] = '0';
      }
      if (i == 0) {
        digits = "1";
        ++exponent;
      } else {
        ++digits[i - 1];
      }
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  const int after_first = static_cast<int>(digits.size()) - 1;

  std::string text = value < 0 ? "-" : "";
  if (exponent >= 0 && exponent <= 14) {
    const auto point = static_cast<size_t>(exponent) + 1;
    if (after_first > exponent) {
      text += digits.substr(0, point) + "." + digits.substr(point);
    } else {
      text += digits + std::string(point - digits.size(), '0');
    }
  } else if (exponent < 0 && -exponent + after_first <= 15) {
    text += "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    // The point stays even with no digit after it: "1.D+20".
    text += digits.substr(0, 1) + "." + digits.substr(1) + "D" + ExponentText(exponent);
  }
  return text;
}

std::string FormatScore(int64_t ten_thousandths) {
  return FormatReal(TenThousandthsToDouble(ten_thousandths));
}

std::string FormatTwoDigits(int16_t value) {
  std::string text = FormatTrimmedNumber(value);
  if (value <= 9) {
    text.insert(text.begin(), '0');
  }
  return text;
}

std::string FormatFlag(int16_t value) {
  return value != 0 ? "T" : "F";
}

}  // namespace kvmaint
