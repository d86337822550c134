#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvmaint {

// The code that selects a text attribute's colours (bits 0-3 foreground, 4-6 background,
// 7 blink) on an ANSI terminal.
std::string ColorCode(uint8_t attribute);

// Erases the display in the current colours and puts the cursor at the top left.
inline constexpr std::string_view kClearAndHomeCode = "\x1b[2J\x1b[H";

// Gives the terminal back the colours its user had.
inline constexpr std::string_view kDefaultColorsCode = "\x1b[0m";

// Whether a terminal of this TERM value (nullptr when unset) takes those codes.
bool TakesScreenCodes(const char* term);

}  // namespace kvmaint
