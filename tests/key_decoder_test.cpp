/*
 * Checks how KeyDecoder cuts a byte stream into keys, once as a terminal and once as a plain
 * stream. Each table row scripts its input as bursts, and BurstSource hands them out byte by byte,
 * with a pause at each burst's end. The test drains a decoder until it yields no key and compares
 * the whole list, so a missing, extra or wrongly split key fails the row. The same bytes may give
 * different keys in the two modes: ESC [ A is one key on a terminal and three in a stream.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvmaint {
namespace {

// Bytes in bursts: the bytes of one burst arrive together, and between two bursts a pause lets
// ReadSoon find nothing.
class BurstSource : public ByteSource {
 public:
  explicit BurstSource(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

  // Stands for a read that waits: it crosses the pause into the next burst and returns nothing
  // only once all bursts are used up.
  std::optional<char> Read() override {
    // A loop and not a single step, so that empty bursts are passed over too.
    while (burst_ < bursts_.size() && at_ == bursts_[burst_].size()) {
      ++burst_;
      at_ = 0;
    }
    if (burst_ == bursts_.size()) {
      return std::nullopt;
    }
    return bursts_[burst_][at_++];
  }

  std::optional<char> ReadSoon() override {
    // The first test guards the index in the second. At a burst's end the position stays put, so
    // repeated calls keep finding nothing until Read moves on.
    if (burst_ == bursts_.size() || at_ == bursts_[burst_].size()) {
      return std::nullopt;
    }
    return Read();
  }

 private:
  std::vector<std::string> bursts_;
  size_t burst_ = 0;
  size_t at_ = 0;
};

struct Case {
  const char* what;
  KeyInput input;
  std::vector<std::string> bursts;
  std::vector<std::string> keys;
};

using namespace std::string_literals;

// Literals holding a NUL need the s suffix, because a string built from a plain literal stops at
// the first NUL. In the overlong row, ESC [ and 30 digits form one key of 32 bytes; the other ten
// digits and the tilde then come out singly.
const Case kCases[] = {
    // A keyboard.
    {"nothing typed", KeyInput::kTerminal, {}, {}},
    {"letters, one key each", KeyInput::kTerminal, {"yN "}, {"y", "N", " "}},
    {"ESC alone", KeyInput::kTerminal, {"\x1b"}, {"\x1b"}},
    {"ESC, then a key after a pause", KeyInput::kTerminal, {"\x1b", "n"}, {"\x1b", "n"}},
    {"cursor key (CSI)", KeyInput::kTerminal, {"\x1b[A "}, {"\x1b[A", " "}},
    {"function key with parameters", KeyInput::kTerminal, {"\x1b[15~y"}, {"\x1b[15~", "y"}},
    {"modified cursor key", KeyInput::kTerminal, {"\x1b[1;5C"}, {"\x1b[1;5C"}},
    {"function key (SS3)", KeyInput::kTerminal, {"\x1bOP\x1bOA"}, {"\x1bOP", "\x1bOA"}},
    {"Linux console F1", KeyInput::kTerminal, {"\x1b[[A "}, {"\x1b[[A", " "}},
    {"Alt and a letter", KeyInput::kTerminal, {"\x1by"}, {"\x1by"}},
    {"Alt and a cursor key", KeyInput::kTerminal, {"\x1b\x1b[A"}, {"\x1b\x1b[A"}},
    {"ESC pressed twice", KeyInput::kTerminal, {"\x1b\x1b"}, {"\x1b", "\x1b"}},
    {"ESC twice, then a letter", KeyInput::kTerminal, {"\x1b\x1by"}, {"\x1b", "\x1by"}},
    {"sequence cut by a pause", KeyInput::kTerminal, {"\x1b[", "A"}, {"\x1b[", "A"}},
    {"control byte ends a sequence", KeyInput::kTerminal, {"\x1b[1;\r"}, {"\x1b[1;", "\r"}},
    {"two-byte character", KeyInput::kTerminal, {"\xc3\xa9y"}, {"\xc3\xa9", "y"}},
    {"three-byte character", KeyInput::kTerminal, {"\xe2\x82\xac"}, {"\xe2\x82\xac"}},
    {"four-byte character", KeyInput::kTerminal, {"\xf0\x9f\x98\x80n"}, {"\xf0\x9f\x98\x80", "n"}},
    {"Alt and a character", KeyInput::kTerminal, {"\x1b\xc3\xa9"}, {"\x1b\xc3\xa9"}},
    {"lead byte without its rest", KeyInput::kTerminal, {"\xc3y"}, {"\xc3", "y"}},
    {"character cut by a pause", KeyInput::kTerminal, {"\xc3", "\xa9"}, {"\xc3", "\xa9"}},
    {"stray continuation byte", KeyInput::kTerminal, {"\xa9y"}, {"\xa9", "y"}},
    {"byte that starts no character", KeyInput::kTerminal, {"\xff"}, {"\xff"}},
    {"NUL is Ctrl-@ on a keyboard", KeyInput::kTerminal, {"\0y"s}, {"\0"s, "y"}},
    {"overlong run of parameters",
     KeyInput::kTerminal,
     {"\x1b[" + std::string(40, '1') + "~"},
     {"\x1b[" + std::string(30, '1'), "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "~"}},

    // A pipe or file.
    {"nothing left", KeyInput::kStream, {}, {}},
    {"one byte a key", KeyInput::kStream, {"yN\r"}, {"y", "N", "\r"}},
    {"escape sequence is bytes", KeyInput::kStream, {"\x1b[A"}, {"\x1b", "[", "A"}},
    {"character is bytes", KeyInput::kStream, {"\xc3\xa9"}, {"\xc3", "\xa9"}},
    {"extended key", KeyInput::kStream, {"\0;y"s}, {"\0;"s, "y"}},
    {"extended key whose code is NUL", KeyInput::kStream, {"\0\0n"s}, {"\0\0"s, "n"}},
    {"extended key across a pause", KeyInput::kStream, {"\0"s, "H"}, {"\0H"s}},
    {"NUL at the end", KeyInput::kStream, {"y\0"s}, {"y", "\0"s}},
};

TEST(KeyDecoderTest, CutsBytesIntoKeys) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    BurstSource source(c.bursts);
    KeyDecoder decoder(source, c.input);
    std::vector<std::string> keys;
    // The condition tests whether a key is present, not what it holds, so a key of one NUL byte
    // does not end the loop.
    while (std::optional<std::string> key = decoder.Next()) {
      keys.push_back(*key);
    }
    EXPECT_EQ(keys, c.keys);
  }
}

}  // namespace
}  // namespace kvmaint
