#pragma once

// The real binary on a pseudo-terminal of its own, for the tests of what the terminal sees.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/run.h"

namespace kvmaint::testing {

// A wait for the program gives up after this; it is a guard against a hang, not a measurement.
constexpr auto kPatience = std::chrono::seconds(20);

// The settings a fresh pseudo-terminal starts with: canonical, echoing, as a shell leaves it.
inline termios FreshTerminalSettings() {
  int master = -1;
  int slave = -1;
  termios settings{};
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return settings;
  }
  if (::tcgetattr(slave, &settings) != 0) {
    ADD_FAILURE() << "tcgetattr: " << std::strerror(errno);
  }
  ::close(slave);
  ::close(master);
  return settings;
}

inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

// The real binary on its own pseudo-terminal, as an operator at a terminal would run it.
class TerminalRun {
 public:
  struct Options {
    const char* term = "xterm";       // nullptr: TERM unset
    std::string stdout_file;          // standard output redirected here when not empty
    bool stdout_closed_pipe = false;  // standard output a pipe whose reader has gone
    bool stdin_at_end = false;        // standard input from /dev/null instead of the terminal
    std::map<std::string, std::string> environment;  // set for the program
  };

  TerminalRun(const std::string& folder, const std::vector<std::string>& arguments,
              const termios& settings, const Options& options) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    termios initial = settings;
    pid_ = ::forkpty(&master_, nullptr, &initial, &size);
    if (pid_ == 0) {
      RunChild(folder, arguments, options);
    }
  }

  ~TerminalRun() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) {
      ::close(master_);
    }
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& shown() const { return shown_; }

  // The terminal's settings now, as the program's side of it sees them.
  termios Settings() const {
    termios settings{};
    EXPECT_EQ(::tcgetattr(master_, &settings), 0) << std::strerror(errno);
    return settings;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads what the terminal shows until `text` is among it; false when the program ends or
  // stalls first.
  bool WaitFor(const std::string& text) {
    auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (shown_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > give_up || !ReadSome(100)) {
        return false;
      }
    }
    return true;
  }

  // Waits until the program has taken the terminal (keys one at a time).
  bool WaitForKeyMode() {
    auto give_up = std::chrono::steady_clock::now() + kPatience;
    while ((Settings().c_lflag & ICANON) != 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Reads the rest of what is shown and waits for the end; the wait status.
  int End() {
    auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < give_up && ReadSome(100)) {
    }
    int status = 0;
    // The terminal closes as the program ends, a moment before its status can be collected.
    for (;;) {
      pid_t ended = ::waitpid(pid_, &status, WNOHANG);
      if (ended == pid_) {
        break;
      }
      if (ended < 0 && errno != EINTR) {
        ADD_FAILURE() << "waitpid: " << std::strerror(errno);
        status = -1;
        break;
      }
      if (std::chrono::steady_clock::now() > give_up) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        ADD_FAILURE() << "the program did not end; it showed:\n" << shown_;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ended_ = true;
    return status;
  }

 private:
  [[noreturn]] static void RunChild(const std::string& folder,
                                    const std::vector<std::string>& arguments,
                                    const Options& options) {
    if (!RestoreDefaultSignals() || ::chdir(folder.c_str()) != 0) {
      ::_exit(126);
    }
    if ((options.term != nullptr ? ::setenv("TERM", options.term, 1) : ::unsetenv("TERM")) != 0) {
      ::_exit(126);
    }
    for (const auto& [name, value] : options.environment) {
      if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
        ::_exit(126);
      }
    }
    if (options.stdin_at_end) {
      int in = ::open("/dev/null", O_RDONLY);
      if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) {
        ::_exit(126);
      }
    }
    if (!options.stdout_file.empty()) {
      int out = ::open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) {
        ::_exit(126);
      }
    }
    if (options.stdout_closed_pipe) {
      int ends[2];
      if (::pipe(ends) != 0 || ::close(ends[0]) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) {
        ::_exit(126);
      }
    }
    std::vector<std::string> words = ToolCommand();
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }

  // False at the end of the output, when the program's side has closed; true when some or
  // none arrived within `milliseconds`.
  bool ReadSome(int milliseconds) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, milliseconds) <= 0) {
      return true;
    }
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      return false;
    }
    shown_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string shown_;
};

}  // namespace kvmaint::testing
