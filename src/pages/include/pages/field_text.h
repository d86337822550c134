#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvmaint {

// Decimal text of a 16-bit value, no blanks: "0", "-7", "32767".
std::string FormatTrimmedNumber(int16_t value);
// Text of a top-ten score (a count of ten-thousandths): 15 significant digits, halves away from
// zero, plain or exponent notation: 1500000 -> "150", -2500 -> "-.25", 1 -> ".0001".
std::string FormatScore(int64_t ten_thousandths);
// Any double by the score's rules; exponent notation where plain would need more than 15 digits:
// 1e20 -> "1.D+20", 1.5e-20 -> "1.5D-20". Not finite: "INF", "-INF", "NAN".
std::string FormatReal(double value);
// "0" before values up to 9, negatives included: 7 -> "07", -5 -> "0-5", 123 -> "123".
std::string FormatTwoDigits(int16_t value);
// "T" for any non-zero flag, "F" for zero.
std::string FormatFlag(int16_t value);

}  // namespace kvmaint
