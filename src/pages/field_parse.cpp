#include "pages/field_parse.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

#include "data/text_rules.h"
#include "pages/extended_real.h"

namespace kvmaint {
namespace {

constexpr int kSignificantMantissaDigits = 18;
constexpr int kLargestDecimalExponent = 308;
// Saturation for the written exponent; any value near it lies far outside -308..308.
constexpr int64_t kExponentCeiling = int64_t{1} << 40;

// The doubles nearest the powers of ten, not the exact powers: scaling rounds with these.
constexpr int kPowerExponents[] = {256, 128, 64, 32, 16, 8, 4, 2, 1};
constexpr double kPowersOfTen[] = {1e256, 1e128, 1e64, 1e32, 1e16, 1e8, 1e4, 1e2, 1e1};
constexpr double kPowersOfTenth[] = {1e-256, 1e-128, 1e-64, 1e-32, 1e-16, 1e-8, 1e-4, 1e-2, 1e-1};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int DigitValue(char c) {
  return c - '0';
}

}  // namespace

double ParseNumber(std::string_view text) {
  size_t i = 0;
  const auto at = [&text, &i](auto&& predicate) { return i < text.size() && predicate(text[i]); };

  while (at([](char c) { return c == ' ' || c == '\t' || c == '\n'; })) {
    ++i;
  }
  bool negative = false;
  if (at([](char c) { return c == '+' || c == '-'; })) {
    negative = text[i] == '-';
    ++i;
  }

  uint64_t mantissa = 0;
  int significant = 0;
  int64_t exponent = 0;
  bool after_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !after_point) {
      after_point = true;
    } else if (!IsDigit(c)) {
      break;
    } else if (significant < kSignificantMantissaDigits) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(DigitValue(c));
      ++significant;
      if (after_point) {
        --exponent;
      }
    } else if (!after_point) {
      ++exponent;  // a digit past the 18th before the point stands for a zero
    }
  }

  if (at([](char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; })) {
    ++i;
    bool negative_exponent = false;
    if (at([](char c) { return c == '+' || c == '-'; })) {
      negative_exponent = text[i] == '-';
      ++i;
    }
    int64_t written = 0;
    for (; at(IsDigit); ++i) {
      if (written < kExponentCeiling) {
        written = written * 10 + DigitValue(text[i]);
      }
    }
    exponent += negative_exponent ? -written : written;
  }
  if (exponent < -kLargestDecimalExponent || exponent > kLargestDecimalExponent) {
    exponent = 0;
  }

  // Gathered and scaled with a 64-bit significand, each product rounded, then rounded once more
  // to a double: what a field reads to is defined that way.
  ExtendedReal value = ExtendedReal::FromInteger(mantissa);
  const int magnitude = static_cast<int>(exponent < 0 ? -exponent : exponent);
  const double* powers = exponent < 0 ? kPowersOfTenth : kPowersOfTen;
  for (size_t k = 0; k < std::size(kPowerExponents); ++k) {
    if ((magnitude & kPowerExponents[k]) != 0) {
      value = value.Times(ExtendedReal::FromDouble(powers[k]));
    }
  }
  const double result = value.ToDouble();
  return negative ? -result : result;
}

std::optional<int16_t> RoundToInt16(double value) {
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  // The default rounding mode, which nothing in the tool changes, takes halves to even.
  const double rounded = std::nearbyint(value);
  if (rounded < std::numeric_limits<int16_t>::min() ||
      rounded > std::numeric_limits<int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int16_t>(rounded);
}

std::optional<int64_t> RoundToScore(double value) {
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  // In double precision the product of the double nearest 0.00005 and 10000 would already be
  // the half 0.5 and round to 0; with the 64-bit significand it stays just above and gives 1.
  const std::optional<uint64_t> magnitude =
      ExtendedReal::FromDouble(value).Times(ExtendedReal::FromInteger(10000)).ToInteger();
  constexpr uint64_t kTwoTo63 = uint64_t{1} << 63;
  if (!magnitude || *magnitude > kTwoTo63 || (*magnitude == kTwoTo63 && !std::signbit(value))) {
    return std::nullopt;
  }
  // Two's complement arithmetic takes 2^63 to the most negative score.
  return static_cast<int64_t>(std::signbit(value) ? 0 - *magnitude : *magnitude);
}

int16_t ParseFlag(std::string_view text) {
  return UpperCase(text) == "T" ? -1 : 0;
}

}  // namespace kvmaint
