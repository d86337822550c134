#include "platform/system_console.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/failure.h"

namespace kvmaint {

namespace {

// Standard output and standard error as plain byte streams: no keys, no screen, no colours.
class SystemConsole : public Console {
 public:
  SystemConsole() {
    // The tool writes its own CR LF; a text-mode stream would make each CR CR LF.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    ::_setmode(::_fileno(stdin), _O_BINARY);
  }

  void Write(std::string_view bytes) override {
    Check();
    buffer_.append(bytes);
    if (buffer_.size() >= 4096) {
      Flush();
    }
  }
  void Flush() override {
    Check();
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
      Fail(errno);
    }
    buffer_.clear();
    if (std::fflush(stdout) != 0) {
      Fail(errno);
    }
  }
  void Close() override {
    Flush();
    if (std::fclose(stdout) != 0) {
      Fail(errno);
    }
    closed_ = true;
  }
  void HoldOutputFailures() override { holding_ = true; }
  void ReleaseOutputFailures() override {
    holding_ = false;
    Check();
  }
  std::optional<std::string> ReadKey() override {
    int c = std::getchar();
    if (c == EOF) {
      return std::nullopt;
    }
    return std::string(1, static_cast<char>(c));
  }
  void TakeTerminal() override {}
  void ClearScreen(uint8_t /*attribute*/) override {}
  void WriteError(std::string_view line) override {
    try {
      if (!closed_) {
        Flush();
      }
    } catch (const OutputFailure&) {
      // Told by the next Write, Flush or Close.
    }
    std::string text(line);
    text += "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  void ReleaseTerminal() override {}
  void ReclaimTerminal() override {}
  bool ShowsOnTerminal() override { return false; }
  bool UsesUtf8() override { return false; }

 private:
  void Check() {
    if (failed_ != 0 && !holding_) {
      throw OutputFailure(failed_);
    }
  }
  void Fail(int error_number) {
    failed_ = error_number != 0 ? error_number : EIO;
    buffer_.clear();
    Check();
  }

  std::string buffer_;
  int failed_ = 0;
  bool holding_ = false;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Console> MakeSystemConsole() {
  return std::make_unique<SystemConsole>();
}

}  // namespace kvmaint
