// Standard output as both systems' consoles keep it: in a buffer until a flush or a full
// buffer, and its first failure kept, held back while files are being switched, and never
// followed by more text.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "platform/buffered_console.h"
#include "platform/failure.h"

namespace kvmaint {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

// Standard output that takes `room` bytes and then fails with `error`.
class ConsoleOnADevice : public BufferedConsole {
 public:
  explicit ConsoleOnADevice(size_t room, int error = EPIPE) : room_(room), error_(error) {}

  void Close() override {}
  std::optional<std::string> ReadKey() override { return std::nullopt; }
  void TakeTerminal() override {}
  void ClearScreen(uint8_t) override {}
  void WriteError(std::string_view) override {}
  void ReleaseTerminal() override {}
  void ReclaimTerminal() override {}
  bool ShowsOnTerminal() override { return false; }
  bool UsesUtf8() override { return false; }
  bool TypesCharacters() override { return false; }

  std::string written;
  int terminal_given_back = 0;
  int writes = 0;

 protected:
  void Finish() override {}
  int PutToSystem(std::string_view bytes) override {
    ++writes;
    if (bytes.size() > room_ - written.size()) {
      return error_;
    }
    written += bytes;
    return 0;
  }
  void EndTerminalUse() override { ++terminal_given_back; }

 private:
  size_t room_;
  int error_;
};

TEST(BufferedConsole, TextWaitsForAFlushOrAFullBuffer) {
  ConsoleOnADevice console(1 << 20);
  console.Write("line\r\n");
  EXPECT_EQ(console.written, "");
  console.Flush();
  EXPECT_EQ(console.written, "line\r\n");

  // Text that fills the buffer waits; text that would overfill it sends what it holds first.
  console.Write(std::string(kBufferSize - 1, 'a'));
  console.Write("b");
  EXPECT_EQ(console.written.size(), 6u);
  console.Write("c");
  EXPECT_EQ(console.written.size(), 6u + kBufferSize);
  console.Flush();
  EXPECT_EQ(console.written, "line\r\n" + std::string(kBufferSize - 1, 'a') + "bc");

  // Text as large as the buffer goes straight out.
  console.Write(std::string(kBufferSize, 'z'));
  EXPECT_EQ(console.written.size(), 6u + kBufferSize + 1 + kBufferSize);
}

TEST(BufferedConsole, TheFirstFailureIsThrownAndNothingIsWrittenAfterIt) {
  ConsoleOnADevice console(4, ENOSPC);
  console.Write("hello");
  try {
    console.Flush();
    FAIL() << "no failure thrown";
  } catch (const OutputFailure& failure) {
    EXPECT_EQ(failure.error_number(), ENOSPC);
  }
  EXPECT_EQ(console.terminal_given_back, 1);
  EXPECT_THROW(console.Write("more"), OutputFailure);
  EXPECT_THROW(console.Flush(), OutputFailure);
  EXPECT_EQ(console.writes, 1);
  EXPECT_EQ(console.terminal_given_back, 1);
}

TEST(BufferedConsole, AFailureWhileHeldIsThrownOnlyAtTheLastRelease) {
  ConsoleOnADevice console(0);
  console.HoldOutputFailures();
  console.HoldOutputFailures();
  console.Write("during the switch");
  EXPECT_NO_THROW(console.Flush());
  EXPECT_NO_THROW(console.Write(std::string(kBufferSize, 'x')));
  EXPECT_EQ(console.writes, 1);  // nothing after the failure
  EXPECT_EQ(console.terminal_given_back, 1);
  EXPECT_NO_THROW(console.ReleaseOutputFailures());
  EXPECT_THROW(console.ReleaseOutputFailures(), OutputFailure);
  EXPECT_THROW(console.Flush(), OutputFailure);
}

}  // namespace
}  // namespace kvmaint
