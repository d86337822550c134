#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvmaint {

// The number at the start of a field's text, by the page's reading rules: blanks, tabs and line
// feeds skipped, one sign, an 18-digit mantissa, an optional E/D exponent; 0 when there is none.
double ParseNumber(std::string_view text);
// Nearest integer, halves to even; nullopt when it lies outside -32768..32767 or is not finite.
std::optional<int16_t> RoundToInt16(double value);
// value x 10000 with a 64-bit significand, nearest integer, halves to even; nullopt when outside
// the signed 64-bit range or not finite.
std::optional<int64_t> RoundToScore(double value);
// -1 when the one-column text, upper-cased, is "T"; 0 otherwise.
int16_t ParseFlag(std::string_view text);

}  // namespace kvmaint
