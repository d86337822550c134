#include "platform/key_decoder.h"

#include <cstddef>

#include "platform/utf8.h"

namespace kvmaint {

namespace {

constexpr char kEscape = '\x1b';
// Terminals send at most a few dozen bytes for one key; a longer run is not a key.
constexpr size_t kLongestSequence = 32;

unsigned char Unsigned(char byte) {
  return static_cast<unsigned char>(byte);
}

bool IsContinuation(char byte) {
  return (Unsigned(byte) & 0xC0) == 0x80;
}

}  // namespace

std::optional<std::string> KeyDecoder::Next() {
  std::optional<char> first = Take();
  if (!first) {
    return std::nullopt;
  }
  std::string key(1, *first);
  if (input_ == KeyInput::kStream) {
    // NUL announces an extended key: the scan code follows, however late.
    if (*first == '\0') {
      if (std::optional<char> scan_code = Take()) {
        key += *scan_code;
      }
    }
    return key;
  }
  if (*first == kEscape) {
    return EscapeKey();
  }
  AppendUtf8Rest(key, *first);
  return key;
}

std::optional<char> KeyDecoder::Take() {
  if (!held_.empty()) {
    char byte = held_.front();
    held_.pop_front();
    return byte;
  }
  return source_.Read();
}

std::optional<char> KeyDecoder::TakeSoon() {
  if (!held_.empty()) {
    return Take();
  }
  return source_.ReadSoon();
}

// ESC is a key of its own only when nothing follows at once; otherwise it starts a sequence.
std::string KeyDecoder::EscapeKey() {
  std::string key(1, kEscape);
  std::optional<char> next = TakeSoon();
  if (!next) {
    return key;
  }
  if (*next == kEscape) {
    // ESC ESC [ or ESC ESC O is a cursor or function key with Alt held; any other second ESC
    // is a second press of the key.
    std::optional<char> after = TakeSoon();
    if (after && (*after == '[' || *after == 'O')) {
      key += kEscape;
      key += *after;
      AppendSequenceRest(key, *after);
      return key;
    }
    if (after) {
      PutBack(*after);
    }
    PutBack(kEscape);
    return key;
  }
  key += *next;
  if (*next == '[' || *next == 'O') {
    AppendSequenceRest(key, *next);
  } else {
    AppendUtf8Rest(key, *next);  // Alt and a character
  }
  return key;
}

void KeyDecoder::AppendSequenceRest(std::string& key, char introducer) {
  std::optional<char> next = TakeSoon();
  if (introducer == 'O') {
    if (next) {
      key += *next;
    }
    return;
  }
  if (next && *next == '[') {
    // The Linux console's F1 to F5: ESC [ [ and one letter.
    key += *next;
    if (std::optional<char> letter = TakeSoon()) {
      key += *letter;
    }
    return;
  }
  // Parameter and intermediate bytes (0x20-0x3F), then one final byte (0x40-0x7E).
  while (next) {
    unsigned char b = Unsigned(*next);
    if (b < 0x20 || b > 0x7E || key.size() >= kLongestSequence) {
      PutBack(*next);  // not part of a sequence: the start of the next key
      return;
    }
    key += *next;
    if (b >= 0x40) {
      return;
    }
    next = TakeSoon();
  }
}

void KeyDecoder::AppendUtf8Rest(std::string& key, char lead) {
  for (size_t missing = Utf8Length(lead); missing > 1; --missing) {
    std::optional<char> next = TakeSoon();
    if (!next) {
      return;
    }
    if (!IsContinuation(*next)) {
      PutBack(*next);
      return;
    }
    key += *next;
  }
}

}  // namespace kvmaint
