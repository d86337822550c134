#pragma once

#include <string>
#include <string_view>

namespace kvmaint {

// UTF-8 to UTF-16, for the console. A byte that is not part of a whole UTF-8 character
// becomes U+FFFD, as a UTF-8 terminal shows it.
std::wstring WideText(std::string_view utf8);

// UTF-16 from the system to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf8Text(std::wstring_view wide);

// How much of the text ends in whole UTF-8 characters: the length without a character cut at
// its end, whose rest is still to come.
size_t WholeCharacters(std::string_view text);

}  // namespace kvmaint
