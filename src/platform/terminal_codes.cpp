#include "platform/terminal_codes.h"

#include <array>
#include <cstring>

namespace kvmaint {

namespace {

// The text attribute numbers its eight colours blue-green-red from bit 0; ANSI numbers them
// red-green-blue. Index: the attribute's colour; value: the ANSI colour.
constexpr std::array<int, 8> kAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string ColorCode(uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  bool blink = (attribute & 0x80) != 0;
  // Colours 8 to 15 are the bright forms of 0 to 7.
  int foreground_code =
      (foreground >= 8 ? 90 : 30) + kAnsiColor[static_cast<size_t>(foreground & 7)];
  int background_code = 40 + kAnsiColor[static_cast<size_t>(background)];
  return "\x1b[0;" + std::to_string(foreground_code) + ";" + std::to_string(background_code) +
         (blink ? ";5m" : "m");
}

bool TakesScreenCodes(const char* term) {
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace kvmaint
