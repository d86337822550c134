#pragma once

#include <string>

#include "platform/console.h"

namespace kvmaint::testing {

// Keys from a string (one byte a key, NUL and one more byte an extended key), output gathered.
class FakeConsole : public Console {
 public:
  explicit FakeConsole(std::string keys = {}) : keys_(std::move(keys)) {}

  // Each Write is standard output's write; the one numbered `write` (from 1), and every one
  // after it, fails with `error`, as the system console's do.
  void FailFrom(int write, int error) {
    fail_from_ = write;
    error_ = error;
  }

  void Write(std::string_view bytes) override;
  void Flush() override { ThrowIfFailed(); }
  void Close() override {
    ThrowIfFailed();
    ++closed_;
  }
  void HoldOutputFailures() override { ++held_; }
  void ReleaseOutputFailures() override {
    --held_;
    ThrowIfFailed();
  }
  std::optional<std::string> ReadKey() override;
  void TakeTerminal() override { ++taken_; }
  void ClearScreen(uint8_t attribute) override { cleared_with_ = attribute; }
  void WriteError(std::string_view line) override;
  void ReleaseTerminal() override { ++released_; }
  void ReclaimTerminal() override { ++reclaimed_; }
  // The operator's locale writes characters in UTF-8 (it does not unless told).
  void SetUsesUtf8(bool utf8) { utf8_ = utf8; }

  // Standard output is a pipe, in a locale that is not UTF-8 unless told.
  bool ShowsOnTerminal() override { return false; }
  bool UsesUtf8() override { return utf8_; }
  bool TypesCharacters() override { return false; }

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  // Output and error lines in the order they were written, errors marked "ERR: ".
  const std::string& transcript() const { return transcript_; }
  size_t keys_left() const { return keys_.size() - next_; }
  int cleared_with() const { return cleared_with_; }
  int taken() const { return taken_; }
  int released() const { return released_; }
  int reclaimed() const { return reclaimed_; }
  int writes() const { return writes_; }
  int closed() const { return closed_; }

 private:
  std::string keys_;
  size_t next_ = 0;
  std::string out_;
  std::string err_;
  std::string transcript_;
  int cleared_with_ = -1;
  int taken_ = 0;
  int released_ = 0;
  int reclaimed_ = 0;
  int writes_ = 0;
  int fail_from_ = 0;
  int error_ = 0;
  bool failed_ = false;
  int held_ = 0;
  int closed_ = 0;
  bool utf8_ = false;

  bool ThrowIfFailed() const;
};

}  // namespace kvmaint::testing
