/*
 * Forks a child that runs the tool in process and kills itself with SIGKILL when operation `k` is
 * about to start, while the parent waits and judges the wait status. The hook replaces any
 * on_operation the caller set, in the child's copy only.
 */
#include "support/killed_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/run.h"

namespace kvmaint::testing {

namespace {

// Exit status of a child that outlived its run, as when `k` is beyond the last operation; it
// reports killed as false.
constexpr int kNotKilled = 86;

}  // namespace

KilledRun RunKilledAt(const TempFolder& folder, const std::vector<std::string>& arguments, int k,
                      FaultyFileSystem::Options options, const std::string& keys) {
  const pid_t pid = ::fork();
  if (pid < 0) {
    return {false, std::string("fork: ") + std::strerror(errno)};
  }
  if (pid == 0) {
    options.on_operation = [k](int n) {
      if (n == k) {
        ::raise(SIGKILL);
      }
    };
    try {
      RunInProcess(folder, arguments, keys, options);
    } catch (...) {
      // Whatever happened, the child must not go back into the test program.
    }
    ::_exit(kNotKilled);
  }
  int status = 0;
  pid_t ended;
  while ((ended = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (ended != pid) {
    return {false, std::string("waitpid: ") + std::strerror(errno)};
  }
  return {WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
          "wait status " + std::to_string(status)};
}

}  // namespace kvmaint::testing
