#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvmaint {

// The game's text is in code page 437, the DOS screen's: every byte, control bytes included, is
// a glyph there. The operator's screen and editor speak UTF-8 or plain ASCII instead.

// How text from the data files reaches the operator's screen.
enum class TextView {
  kAsStored,     // byte for byte: a pipe or a file, which other programs read
  kCodePage437,  // a UTF-8 terminal: each byte as its glyph, NUL as a blank
  kAscii,        // any other terminal: bytes 0x20 to 0x7E as they are, NUL as a blank, others '?'
};

// Stored text as `view` shows it. No byte of the result is a control byte (in the two terminal
// views), so a name can never move the cursor or change the screen.
std::string ShowStoredText(std::string_view stored, TextView view);

// The text in UTF-8, each byte as its code page 437 glyph except NUL, which stays NUL.
std::string CodePageToUtf8(std::string_view bytes);

// The code page byte of a character: ASCII (control characters included) as itself, any other
// character by its glyph; nullopt for a character that code page 437 has no byte for.
std::optional<uint8_t> CodePageByte(char32_t character);

// The UTF-8 text in code page 437, or, at the first character that is not valid UTF-8 or has no
// code page byte, where that character begins.
struct CodePageText {
  std::string bytes;  // the whole text, when it converted
  bool converted = false;
  size_t offset = 0;        // otherwise: the byte offset of the first bad character
  bool valid_utf8 = false;  // and whether it was a whole UTF-8 character (one with no byte)
};
CodePageText Utf8ToCodePage(std::string_view text);

}  // namespace kvmaint
