#pragma once

#include <deque>
#include <optional>
#include <string>

namespace kvmaint {

// Where keys come from, one byte at a time, so that the decoder can be fed by tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Blocks until the next byte; nullopt at the end of input or on a read error.
  virtual std::optional<char> Read() = 0;
  // The next byte if one arrives within a short moment (the rest of a key the terminal sends
  // in one go); nullopt when none does.
  virtual std::optional<char> ReadSoon() = 0;
};

enum class KeyInput {
  kTerminal,  // a keyboard: escape sequences and UTF-8 characters are one key each
  kStream,    // a pipe or file: one byte is one key, NUL and the next byte an extended key
};

// Cuts the bytes of standard input into keys, as the key waits expect them.
class KeyDecoder {
 public:
  KeyDecoder(ByteSource& source, KeyInput input) : source_(source), input_(input) {}

  // The next key's text; nullopt at the end of input.
  std::optional<std::string> Next();

 private:
  std::optional<char> Take();
  std::optional<char> TakeSoon();
  void PutBack(char byte) { held_.push_front(byte); }

  std::string EscapeKey();
  void AppendSequenceRest(std::string& key, char introducer);
  void AppendUtf8Rest(std::string& key, char lead);

  ByteSource& source_;
  KeyInput input_;
  std::deque<char> held_;  // bytes read ahead that belong to the next key
};

}  // namespace kvmaint
