#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/run.h"

namespace kvmaint::testing {

namespace {

// The keys of a run are written into a pipe the tool may never read: a refusal, a name not
// found or the usage screen ends the run first. The test process must outlive that write, so
// SIGPIPE is ignored here once; the child gets it back at its default before exec, since an
// ignored signal and a blocked one both survive exec.
const bool kPipeSignalIgnored = [] {
  if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    throw std::runtime_error("cannot ignore SIGPIPE");
  }
  return true;
}();

// Who ran the suite: a process that is someone else now has dropped to another user.
const uid_t kSuiteUser = ::geteuid();

// The tool copied, with its folder, where every user may run it; removed when the suite ends.
class ToolCopy {
 public:
  ToolCopy() {
    folder_ = MakeScratchFolder("kvmaint-tool-");
    path_ = folder_ + "/kvmaint";
    namespace fs = std::filesystem;
    fs::copy_file(KVMAINT_BINARY, path_);
    fs::permissions(folder_, fs::perms(0755));
    fs::permissions(path_, fs::perms(0755));
  }
  ~ToolCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ToolCopy(const ToolCopy&) = delete;
  ToolCopy& operator=(const ToolCopy&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// Made in the suite's own process (WhyUserCannotRunIn), so that it goes when the suite ends.
const std::string& ToolForOtherUsers() {
  static const ToolCopy copy;
  return copy.path();
}

bool BecomeUser(UserId user) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
}

RunResult Run(const OutputTarget& output, const std::string& folder,
              const std::vector<std::string>& arguments, const std::string& input,
              const std::map<std::string, std::string>& environment, std::optional<UserId> user);

}  // namespace

std::string WhyUserCannotRunIn(const std::string& folder, UserId user) {
  if (::geteuid() != 0) {
    return "only root can run the tool as another user";
  }
  const std::string& tool = ToolForOtherUsers();
  pid_t pid = ::fork();
  if (pid < 0) {
    return "fork failed";
  }
  if (pid == 0) {
    if (!BecomeUser(user)) {
      ::_exit(1);
    }
    if (::access(tool.c_str(), X_OK) != 0) {
      ::_exit(2);
    }
    ::_exit(::access(folder.c_str(), X_OK) == 0 ? 0 : 3);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return "waitpid failed";
    }
  }
  const std::string who = "user " + std::to_string(user);
  switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
    case 0:
      return "";
    case 1:
      return "cannot become " + who;
    case 2:
      return who + " cannot run " + tool + " (is TMPDIR a private folder?)";
    case 3:
      return who + " cannot enter " + folder + " (is TMPDIR a private folder?)";
    default:
      return "the check as " + who + " did not end";
  }
}

std::string ToolEmulator() {
  return KVMAINT_EMULATOR;
}

namespace {

std::vector<std::string> CommandFor(const std::string& program) {
  std::vector<std::string> command = Words(ToolEmulator());
  command.push_back(program);
  return command;
}

}  // namespace

std::vector<std::string> ToolCommand() {
  return CommandFor(KVMAINT_BINARY);
}

std::string HolderCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = ToolCommand();
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.front().erase(0, words.front().rfind('/') + 1);
  std::string command;
  for (const std::string& word : words) {
    command += (command.empty() ? "" : " ") + word;
  }
  constexpr size_t kLongestShown = 60;
  if (command.size() > kLongestShown) {
    command.resize(kLongestShown - 3);
    command += "...";
  }
  return command;
}

std::string OwnCommandStart() {
  const std::vector<std::string> emulator = Words(ToolEmulator());
  if (emulator.empty()) {
    return "kvmaint_tests";
  }
  return emulator.front().substr(emulator.front().rfind('/') + 1);
}

bool RestoreDefaultSignals() {
  sigset_t none;
  return ::signal(SIGPIPE, SIG_DFL) != SIG_ERR && sigemptyset(&none) == 0 &&
         ::sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
}

RunResult RunBinary(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& input, const std::map<std::string, std::string>& environment,
                    std::optional<UserId> user) {
  return Run(OutputTarget{}, folder, arguments, input, environment, user);
}

RunResult RunBinaryTo(const OutputTarget& output, const std::string& folder,
                      const std::vector<std::string>& arguments, const std::string& input,
                      const std::map<std::string, std::string>& environment) {
  return Run(output, folder, arguments, input, environment, std::nullopt);
}

namespace {

RunResult Run(const OutputTarget& output, const std::string& folder,
              const std::vector<std::string>& arguments, const std::string& input,
              const std::map<std::string, std::string>& environment, std::optional<UserId> user) {
  (void)kPipeSignalIgnored;
  // Another user may not reach the build folder.
  const bool as_other_user = user.has_value() || ::geteuid() != kSuiteUser;
  std::vector<std::string> words =
      CommandFor(as_other_user ? ToolForOtherUsers() : std::string(KVMAINT_BINARY));
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  int in_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (output.kind == OutputTarget::Kind::kClosedPipe) {
    // Gone before the binary starts: its every write into the pipe finds no reader.
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    if (!RestoreDefaultSignals() ||
        (output.pipe_signal_ignored && ::signal(SIGPIPE, SIG_IGN) == SIG_ERR)) {
      ::_exit(124);
    }
    int out = out_pipe[1];
    if (output.kind == OutputTarget::Kind::kFile) {
      out = ::open(output.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    // dup2 clears close-on-exec on the copies; the originals close at exec.
    if (out < 0 || ::dup2(in_pipe[0], 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err_pipe[1], 2) < 0) {
      ::_exit(125);
    }
    if (::chdir(folder.c_str()) != 0) {
      ::_exit(126);
    }
    if (user && !BecomeUser(*user)) {
      ::_exit(124);
    }
    for (const auto& [name, value] : environment) {
      if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
        ::_exit(126);
      }
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  RunResult result;
  size_t written = 0;
  int in_fd = in_pipe[1];
  if (input.empty() || ::fcntl(in_fd, F_SETFL, O_NONBLOCK) != 0) {
    ::close(in_fd);
    in_fd = -1;
  }
  bool out_open = out_pipe[0] >= 0;
  bool err_open = true;
  while (out_open || err_open) {
    // A closed stream is left out of the poll (a negative descriptor), so its hang-up does not
    // spin the loop while the other is still open.
    pollfd fds[3] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                     {err_open ? err_pipe[0] : -1, POLLIN, 0},
                     {in_fd, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw std::runtime_error("poll failed");
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) {
        continue;
      }
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        continue;
      }
      if (n <= 0) {
        (i == 0 ? out_open : err_open) = false;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
    if (in_fd >= 0 && fds[2].revents != 0) {
      // A short write is taken as it comes; EPIPE means the tool ended without reading the
      // rest, which is not the test's failure.
      ssize_t n = ::write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) {
        written += static_cast<size_t>(n);
      }
      bool retry = n < 0 && (errno == EINTR || errno == EAGAIN);
      if ((n < 0 && !retry) || written == input.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) {
    ::close(in_fd);
  }
  if (out_pipe[0] >= 0) {
    ::close(out_pipe[0]);
  }
  ::close(err_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      throw std::runtime_error("waitpid failed");
    }
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

}  // namespace kvmaint::testing
