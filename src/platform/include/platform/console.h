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
  // Appends bytes, unchanged, to standard output (buffered). Throws OutputFailure when standard
  // output cannot take them, then or at the flush that writes them; after a failure nothing
  // more is written, and every later Write, Flush and Close throws it again. The terminal is
  // given back before the first throw: nothing goes on past it that needs keys.
  virtual void Write(std::string_view bytes) = 0;
  // Writes out what is buffered; throws as Write does.
  virtual void Flush() = 0;
  // The run's last output: flushes standard output, gives the terminal back and closes standard
  // output, each step checked; throws as Write does.
  virtual void Close() = 0;
  // Until the matching ReleaseOutputFailures, a failure of standard output is kept rather than
  // thrown, so that a switch of files reaches its last step first; ReleaseOutputFailures then
  // throws it.
  virtual void HoldOutputFailures() = 0;
  virtual void ReleaseOutputFailures() = 0;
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
  // Flushes standard output, then writes one line to standard error. Throws nothing: a failure
  // of standard output here is thrown by its next Write, Flush or Close, and one of standard
  // error cannot be told.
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
  // Whether the words of the command line come as characters, which the system keeps as such
  // and the tool takes in UTF-8 (a UTF-16 command line), rather than as the bytes a terminal
  // sent: a typed name then has no bytes as typed, and is looked up in code page 437 alone.
  virtual bool TypesCharacters() = 0;
};

}  // namespace kvmaint
