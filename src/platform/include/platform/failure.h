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

}  // namespace kvmaint
