#pragma once

#include <string>
#include <string_view>

namespace kvmaint {

// The text rules every part of the tool compares and shows names by.

// The text without leading and trailing blanks and NUL bytes (tabs stay).
std::string_view TrimBlanksAndNuls(std::string_view text);
// Only a to z become A to Z.
std::string UpperCase(std::string_view text);

}  // namespace kvmaint
