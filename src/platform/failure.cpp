/*
 * Builds the messages of both failure types from strerror's text and keeps the errno beside it, so
 * that callers can act on the number, as reader_gone does with EPIPE.
 */
#include "platform/failure.h"

#include <cerrno>
#include <cstring>

namespace kvmaint {

Failure Failure::System(const std::string& operation, const std::string& name, int error_number) {
  return Failure("cannot " + operation + " " + name + ": " + std::strerror(error_number),
                 error_number);
}

OutputFailure::OutputFailure(int error_number)
    : std::runtime_error(std::string("cannot write standard output: ") +
                         std::strerror(error_number)),
      error_number_(error_number) {}

bool OutputFailure::reader_gone() const {
  return error_number_ == EPIPE;
}

}  // namespace kvmaint
