#pragma once

#include <memory>

#include "platform/console.h"

namespace kvmaint {

// The process's own console: standard output, standard error and the keys of standard input.
// While it lives, a terminal on standard input takes keys one at a time without echo; its
// settings and colours are given back at the end, on a fatal signal and around a suspend.
// One per process: the signal handlers share its terminal state. SIGPIPE is ignored while it
// lives, so that a closed pipe is an OutputFailure; when the run's output lost its reader so,
// the console's end raises SIGPIPE, as cat and grep end, unless whoever started the tool
// ignored or blocked it (then the run ends with its status, 1).
std::unique_ptr<Console> MakeSystemConsole();

}  // namespace kvmaint
