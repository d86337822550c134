/*
 * Plays a console from memory: reads take scripted keys off a string, while writes gather output
 * until a scripted failure, which then stays in force.
 */
#include "support/fake_console.h"

#include "platform/failure.h"

namespace kvmaint::testing {

void FakeConsole::Write(std::string_view bytes) {
  if (ThrowIfFailed()) {
    return;
  }
  ++writes_;
  if (fail_from_ > 0 && writes_ >= fail_from_) {
    failed_ = true;
    ThrowIfFailed();
    return;
  }
  out_.append(bytes);
  transcript_.append(bytes);
}

// During a hold the failure is returned instead of thrown, so Write must still drop its bytes.
bool FakeConsole::ThrowIfFailed() const {
  if (failed_ && held_ == 0) {
    throw OutputFailure(error_);
  }
  return failed_;
}

std::optional<std::string> FakeConsole::ReadKey() {
  if (next_ >= keys_.size()) {
    return std::nullopt;
  }
  // A NUL that is the last byte goes out alone.
  size_t length = keys_[next_] == '\0' && next_ + 1 < keys_.size() ? 2 : 1;
  std::string key = keys_.substr(next_, length);
  next_ += length;
  return key;
}

void FakeConsole::WriteError(std::string_view line) {
  err_.append(line);
  err_ += '\n';
  transcript_ += "ERR: ";
  transcript_.append(line);
  transcript_ += '\n';
}

}  // namespace kvmaint::testing
