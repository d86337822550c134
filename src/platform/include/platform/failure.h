#pragma once

#include <stdexcept>
#include <string>

namespace kvmaint {

// The one failure type of the tool: a system call that failed on a file (operation, file name,
// errno), or a condition that stops a command as a failure (a file too large for the format).
// Commands let it pass; the entry prints what() as one line on standard error and exits 1.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message, int error_number = 0)
      : std::runtime_error(message), error_number_(error_number) {}

  // "cannot write KARVELON.DAT: No space left on device"
  static Failure System(const std::string& operation, const std::string& name, int error_number);

  // The system's reason, for a failed system call; 0 otherwise.
  int error_number() const { return error_number_; }

 private:
  int error_number_;
};

// Standard output could not take the run's text: "cannot write standard output: <reason>".
// Not a Failure, which a command may go on past (CHECK past a file it cannot read): nothing
// goes on past this one. The entry tells it and exits 1, except for a reader that has gone (a
// closed pipe), which ends the run without a word, as it ends cat.
class OutputFailure : public std::runtime_error {
 public:
  explicit OutputFailure(int error_number);

  int error_number() const { return error_number_; }
  bool reader_gone() const;

 private:
  int error_number_;
};

}  // namespace kvmaint
