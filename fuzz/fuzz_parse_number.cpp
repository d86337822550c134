// Feeds arbitrary field texts to ParseNumber and the roundings, and arbitrary values to the
// formatters, checking that text made by a formatter reads back as the value it came from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "pages/field_parse.h"
#include "pages/field_text.h"

namespace kvmaint::fuzzing {

namespace {

// Up to here a score's text has all its digits (15 significant ones, four after the point).
constexpr int64_t kExactScoreLimit = 1'000'000'000'000'000;
// Within this range a formatted double's digits and exponent stay inside what ParseNumber scales.
constexpr double kRealRoundTripLow = 1e-290;
constexpr double kRealRoundTripHigh = 1e290;

// Zero and minus zero compare equal with ==, so the signs are compared as well. NaN equals
// nothing, not even itself.
bool SameDouble(double a, double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

// Takes the value from the first bytes of the input in the machine's own byte order. Bytes that a
// short input does not supply stay zero, so every input gives a value.
template <typename T>
T ValueFrom(std::string_view input) {
  T value{};
  std::memcpy(&value, input.data(), std::min(sizeof value, input.size()));
  return value;
}

void CheckParse(std::string_view text) {
  const double x = ParseNumber(text);
  Require(!std::isnan(x), "a field never reads as NaN");
  Require(SameDouble(ParseNumber(" \t\n" + std::string(text)), x),
          "leading blanks, tabs and line feeds are skipped");
  // The sign is put only before a text that starts with a digit or a point. Before a text that
  // already has a sign, or leading blanks, it would not simply negate the number.
  if (!text.empty() && (text[0] == '.' || (text[0] >= '0' && text[0] <= '9'))) {
    Require(SameDouble(ParseNumber("-" + std::string(text)), -x), "a minus sign negates");
    Require(SameDouble(ParseNumber("+" + std::string(text)), x), "a plus sign changes nothing");
  }

  const std::optional<int16_t> small = RoundToInt16(x);
  // Both ends are left out: 32767.5 would round to the even 32768, which does not fit, while
  // -32768.5 rounds to -32768, which does. A refusal exactly at the lower end is therefore not
  // judged.
  const bool fits16 = x > -32768.5 && x < 32767.5;
  if (small) {
    const double off = std::fabs(x - *small);
    Require(off <= 0.5, "RoundToInt16 gives the nearest integer");
    // 2.5 must give 2 and 3.5 must give 4. For an odd negative number the remainder is -1, which
    // also counts as odd.
    Require(off < 0.5 || *small % 2 == 0, "RoundToInt16 takes halves to even");
    Require(SameDouble(ParseNumber(FormatTrimmedNumber(*small)), *small),
            "a 16-bit value's text reads back as the value");
  } else {
    Require(!fits16, "RoundToInt16 refuses only what does not fit");
  }

  const std::optional<int64_t> score = RoundToScore(x);
  if (score) {
    const long double product = static_cast<long double>(x) * 10000.0L;
    // A score counts ten-thousandths, so 1.5 becomes 15000. The product is itself rounded, by an
    // amount that grows with its size, and the slack allows for that on top of the half.
    const long double slack = std::fabs(product) * std::numeric_limits<long double>::epsilon();
    Require(std::fabs(product - static_cast<long double>(*score)) <= 0.5L + slack,
            "RoundToScore gives the nearest count of ten-thousandths");
  } else {
    // 9.2e14 times 10,000 is 9.2e18, a little under the 64-bit limit of about 9.22e18. Between the
    // two a refusal is let pass, so the exact edge is not tested.
    Require(!std::isfinite(x) || std::fabs(x) >= 9.2e14,
            "RoundToScore refuses only what lies outside the 64-bit range");
  }
}

void CheckScoreText(int64_t score) {
  const std::string text = FormatScore(score);
  Require(!text.empty(), "a score has a text");
  // Below the limit a score has at most 11 digits before the point and 4 after it, 15 in all.
  // Larger scores need only have some text.
  if (score > -kExactScoreLimit && score < kExactScoreLimit) {
    Require(text.find('D') == std::string::npos, "a score is shown in plain notation");
    Require(text.back() != '.' && text != "-0", "a score's text is trimmed");
    // RoundToScore answers an optional, and an empty one never equals a score, so a refusal breaks
    // the property too.
    Require(RoundToScore(ParseNumber(text)) == score, "a score's text reads back as the score");
  }
}

void CheckInt16Text(int16_t value) {
  Require(ParseNumber(FormatTrimmedNumber(value)) == value,
          "a 16-bit value's text reads back as the value");
  // Values over 99 are included: 12345 must come back whole, not cut to two digits.
  if (value >= 0) {
    Require(ParseNumber(FormatTwoDigits(value)) == value,
            "a two-digit text reads back as the value");
  }
}

void CheckRealText(double value) {
  const std::string text = FormatReal(value);
  const double magnitude = std::fabs(value);
  // Zero, infinities and NaN fail this test, so they are only formatted, not read back.
  if (magnitude > kRealRoundTripLow && magnitude < kRealRoundTripHigh) {
    const double back = ParseNumber(text);
    // Rounding to 15 significant digits is off by at most 5e-15 of the value, and the bound leaves
    // as much again for the reading.
    Require(std::fabs(back - value) <= magnitude * 1e-14,
            "15 significant digits read back within their rounding");
  }
}

}  // namespace

}  // namespace kvmaint::fuzzing

// The same bytes serve as a text and, from the start of the input, as each kind of number.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kvmaint::fuzzing;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckParse(input);
  CheckScoreText(ValueFrom<int64_t>(input));
  CheckInt16Text(ValueFrom<int16_t>(input));
  CheckRealText(ValueFrom<double>(input));
  return 0;
}
