#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvmaint {

// The operator's terminal: standard output, the keyboard and the screen.
class Console {
 public:
  virtual ~Console() = default;
  // Appends bytes, unchanged, to standard output (buffered). A failed write is ignored.
  virtual void Write(std::string_view bytes) = 0;
  // Writes out what is buffered.
  virtual void Flush() = 0;
  // Blocks until the next key and returns its text: one byte for an ordinary key, NUL and the
  // scan code for an extended key, or a longer text (an escape sequence, a multi-byte character)
  // that no wait accepts. nullopt when standard input is at its end or unreadable.
  virtual std::optional<std::string> ReadKey() = 0;
  // Takes the terminal for the run: keys one at a time without echo, until the run ends. A run
  // that never takes it, and never reads a key, leaves the terminal as it found it.
  virtual void TakeTerminal() = 0;
  // Clears the display in the text attribute (bits 0-3 foreground, 4-6 background, 7 blink)
  // and homes the cursor, where a terminal is reachable.
  virtual void ClearScreen(uint8_t attribute) = 0;
  // Flushes standard output, then writes one line to standard error.
  virtual void WriteError(std::string_view line) = 0;
  // Gives the terminal back its ordinary mode (for a program that takes it over, an editor),
  // and takes it again after.
  virtual void ReleaseTerminal() = 0;
  virtual void ReclaimTerminal() = 0;
  // Whether standard output is a terminal, where a person reads it (not a pipe or a file).
  virtual bool ShowsOnTerminal() = 0;
  // Whether the operator's locale writes characters in UTF-8: its character set as LC_ALL, else
  // LC_CTYPE, else LANG names it.
  virtual bool UsesUtf8() = 0;
};

}  // namespace kvmaint
