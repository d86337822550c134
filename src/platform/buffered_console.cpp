/*
 * Collects output in one buffer and passes it through Put to the derived class's PutToSystem, when
 * the buffer would overflow or on a flush. The first error goes to Fail, which stops later writes;
 * ThrowIfFailed then throws, or returns true while a hold is open. One global pointer lets the
 * exit hook reach the live console.
 */
#include "platform/buffered_console.h"

#include <cstdlib>

#include "platform/failure.h"

namespace kvmaint {

namespace {

constexpr size_t kOutputBufferSize = 64 * 1024;

BufferedConsole* g_live_console = nullptr;

}  // namespace

BufferedConsole::BufferedConsole() {
  buffer_.reserve(kOutputBufferSize);
}

void BufferedConsole::Write(std::string_view bytes) {
  if (ThrowIfFailed()) {
    return;
  }
  // With 65,000 bytes kept and 1,000 arriving, 66,000 exceeds 65,536, so the older bytes go out
  // first and the order is kept.
  if (buffer_.size() + bytes.size() > kOutputBufferSize) {
    Flush();
  }
  if (bytes.size() >= kOutputBufferSize) {
    Put(bytes);
  } else if (failure_ == 0) {
    buffer_.append(bytes);
  }
}

void BufferedConsole::Flush() {
  if (ThrowIfFailed()) {
    return;
  }
  Put(buffer_);
  buffer_.clear();
}

void BufferedConsole::HoldOutputFailures() {
  ++held_;
}

void BufferedConsole::ReleaseOutputFailures() {
  if (held_ > 0) {
    --held_;
  }
  ThrowIfFailed();
}

void BufferedConsole::Put(std::string_view bytes) {
  if (failure_ != 0 || closed_ || bytes.empty()) {
    return;
  }
  if (int error = PutToSystem(bytes); error != 0) {
    Fail(error);
  }
}

void BufferedConsole::PutBuffered() {
  if (failure_ == 0 && !closed_) {
    Put(buffer_);
    buffer_.clear();
  }
}

void BufferedConsole::Fail(int error) {
  if (failure_ == 0) {
    // Set before EndTerminalUse, so that a Put made from there writes nothing.
    failure_ = error;
    buffer_.clear();
    EndTerminalUse();
  }
  ThrowIfFailed();
}

bool BufferedConsole::ThrowIfFailed() const {
  if (failure_ != 0 && held_ == 0) {
    throw OutputFailure(failure_);
  }
  return failure_ != 0;
}

void BufferedConsole::BecomeLive() {
  static bool exit_hook_registered = false;
  if (!exit_hook_registered) {
    exit_hook_registered = std::atexit(FinishLiveConsole) == 0;
  }
  g_live_console = this;
}

void BufferedConsole::EndLive() {
  g_live_console = nullptr;
}

void BufferedConsole::FinishLiveConsole() {
  if (g_live_console != nullptr) {
    g_live_console->Finish();
  }
}

}  // namespace kvmaint
