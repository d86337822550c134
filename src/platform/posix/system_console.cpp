#include "platform/system_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/buffered_console.h"
#include "platform/failure.h"
#include "platform/fatal_cleanup.h"
#include "platform/key_decoder.h"
#include "platform/terminal_codes.h"

namespace kvmaint {

namespace {

// A terminal sends the bytes of one key together; ESC with nothing after it this long is ESC.
constexpr int kRestOfKeyMilliseconds = 50;

// Shared with the signal handlers. Written only while no handler can use them, or as single
// sig_atomic_t flags, so the handlers read consistent values.
termios g_user_mode;                     // the terminal's settings when the run began
termios g_key_mode;                      // the same, taking keys one at a time without echo
bool g_have_terminal = false;            // standard input is a terminal whose mode the tool sets
volatile std::sig_atomic_t g_taken = 0;  // the tool holds the terminal: its mode, its colours
volatile std::sig_atomic_t g_screen_fd = -1;  // the terminal whose colours the tool set
std::array<char, 32> g_color_code;
size_t g_color_code_length = 0;

// Everything below up to the handlers is async-signal-safe.

void WriteRaw(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void SetTerminalMode(const termios& mode) {
  // TCSANOW, never TCSAFLUSH: keys typed ahead must still answer the first question.
  while (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0 && errno == EINTR) {
  }
}

void GiveTerminalBack() {
  if (!g_taken) {
    return;
  }
  // A job in the background still puts the terminal back; without this, SIGTTOU would stop it
  // half way through its end.
  sigset_t ttou;
  sigset_t old_mask;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old_mask);
  if (g_have_terminal) {
    SetTerminalMode(g_user_mode);
  }
  if (g_screen_fd >= 0) {
    WriteRaw(g_screen_fd, kDefaultColorsCode.data(), kDefaultColorsCode.size());
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

void TakeTerminalAgain() {
  // Only the foreground job owns the terminal; a job continued in the background waits for fg,
  // which continues it once more.
  if (!g_taken) {
    return;
  }
  int terminal = g_have_terminal ? STDIN_FILENO : static_cast<int>(g_screen_fd);
  pid_t foreground = terminal >= 0 ? tcgetpgrp(terminal) : -1;
  if (foreground >= 0 && foreground != getpgrp()) {
    return;
  }
  if (g_have_terminal) {
    SetTerminalMode(g_key_mode);
  }
  if (g_screen_fd >= 0) {
    WriteRaw(g_screen_fd, g_color_code.data(), g_color_code_length);
  }
}

// What each handled signal did before the tool handled it, by signal number.
std::array<struct sigaction, NSIG> g_previous{};

void OnFatalSignal(int signal_number) {
  RemoveWhatAKillLeaves();
  GiveTerminalBack();
  // End of the same signal, so that the parent sees the usual status: what the signal did before
  // (its default, or the handler of a runtime that reports a fault), once this handler returns,
  // or at once for a fault that comes again.
  sigaction(signal_number, &g_previous[static_cast<size_t>(signal_number)], nullptr);
  std::raise(signal_number);
}

void OnContinue(int) {
  int saved_errno = errno;
  TakeTerminalAgain();
  errno = saved_errno;
}

void OnSuspend(int) {
  int saved_errno = errno;
  GiveTerminalBack();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  std::raise(SIGTSTP);  // stopped here until SIGCONT
  struct sigaction again {};
  again.sa_handler = OnSuspend;
  again.sa_flags = SA_RESTART;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  // Also when the stop never happened: the system drops it for a job that no shell controls.
  TakeTerminalAgain();
  errno = saved_errno;
}

struct Handler {
  int signal_number;
  void (*handler)(int);
};

// Every signal that can be caught and whose default action ends the process gives the terminal
// back first, then ends the run by the same signal; the stops and the continue keep it in step.
// SIGPIPE is not among them: it follows the rules of the output (see IgnorePipeSignal).
const std::vector<Handler>& Handlers() {
  static const std::vector<Handler> handlers = [] {
    std::vector<Handler> table = {
        {SIGHUP, OnFatalSignal},  {SIGINT, OnFatalSignal},    {SIGQUIT, OnFatalSignal},
        {SIGTERM, OnFatalSignal}, {SIGUSR1, OnFatalSignal},   {SIGUSR2, OnFatalSignal},
        {SIGALRM, OnFatalSignal}, {SIGVTALRM, OnFatalSignal}, {SIGPROF, OnFatalSignal},
        {SIGXCPU, OnFatalSignal}, {SIGXFSZ, OnFatalSignal},   {SIGIO, OnFatalSignal},
        {SIGSYS, OnFatalSignal},  {SIGTRAP, OnFatalSignal},   {SIGABRT, OnFatalSignal},
        {SIGSEGV, OnFatalSignal}, {SIGBUS, OnFatalSignal},    {SIGFPE, OnFatalSignal},
        {SIGILL, OnFatalSignal},  {SIGTSTP, OnSuspend},       {SIGCONT, OnContinue},
    };
#ifdef SIGPWR
    table.push_back({SIGPWR, OnFatalSignal});
#endif
#ifdef SIGSTKFLT
    table.push_back({SIGSTKFLT, OnFatalSignal});
#endif
    // The real-time range is only known at run time (the C library keeps a few for itself).
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
      table.push_back({signal_number, OnFatalSignal});
    }
    return table;
  }();
  return handlers;
}

// SIGPIPE is ignored while the console owns standard output: a write into a closed pipe then
// fails with EPIPE where the tool can act on it (after a switch of files has reached its last
// step, with the terminal given back), instead of ending the run in the middle of a step. The
// disposition found is put back for an editor and at the end, since an ignored signal survives
// exec; a run whose output lost its reader then ends by the signal, as the parent set it up.
struct sigaction g_pipe_action_found {};
bool g_pipe_ignored = false;

void IgnorePipeSignal() {
  if (g_pipe_ignored) {
    return;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_pipe_action_found);
  g_pipe_ignored = true;
}

void RestorePipeSignal() {
  if (!g_pipe_ignored) {
    return;
  }
  g_pipe_ignored = false;
  sigaction(SIGPIPE, &g_pipe_action_found, nullptr);
}

// Whether SIGPIPE, as the run found it, ends a process: at its default and not blocked.
bool PipeSignalEnds() {
  sigset_t blocked;
  return g_pipe_action_found.sa_handler == SIG_DFL &&
         sigprocmask(SIG_BLOCK, nullptr, &blocked) == 0 && sigismember(&blocked, SIGPIPE) == 0;
}

// 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, -1);
      continue;
    }
    if (n < 0) {
      return errno;
    }
    if (n == 0) {
      return EIO;  // a device that takes nothing and says no more
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

class DescriptorSource : public ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}

  std::optional<char> Read() override {
    for (;;) {
      char byte;
      ssize_t n = ::read(fd_, &byte, 1);
      if (n == 1) {
        return byte;
      }
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        Wait(-1);  // standard input was left non-blocking: block here instead of spinning
        continue;
      }
      return std::nullopt;
    }
  }

  std::optional<char> ReadSoon() override {
    if (!Wait(kRestOfKeyMilliseconds)) {
      return std::nullopt;
    }
    return Read();
  }

 private:
  bool Wait(int milliseconds) {
    pollfd ready{fd_, POLLIN, 0};
    int n;
    do {
      n = ::poll(&ready, 1, milliseconds);
    } while (n < 0 && errno == EINTR);
    return n > 0;
  }

  int fd_;
};

bool IsUtf8Name(std::string_view codeset) {
  std::string lower;
  for (char c : codeset) {
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return lower == "utf-8" || lower == "utf8";
}

// The environment's character set, the usual way: the locale that LC_ALL, else LC_CTYPE, else
// LANG names. The tool itself stays in the C locale, so nothing else it does depends on this.
bool LocaleUsesUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = IsUtf8Name(nl_langinfo(CODESET));
  } else {
    // A locale named but not installed (common in containers): its name still says which
    // character set the terminal uses, as in "en_US.UTF-8" or "de_DE.utf8@euro".
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      name = std::getenv(variable);
      if (name != nullptr && *name != '\0') {
        break;
      }
    }
    std::string_view locale = name != nullptr ? name : "";
    size_t dot = locale.find('.');
    if (dot != std::string_view::npos) {
      std::string_view codeset = locale.substr(dot + 1);
      utf8 = IsUtf8Name(codeset.substr(0, codeset.find('@')));
    }
  }
  std::setlocale(LC_CTYPE, before.c_str());
  return utf8;
}

class SystemConsole : public BufferedConsole {
 public:
  SystemConsole()
      : input_(STDIN_FILENO),
        keys_(input_, ::isatty(STDIN_FILENO) ? KeyInput::kTerminal : KeyInput::kStream),
        on_terminal_(::isatty(STDOUT_FILENO) == 1),
        utf8_(LocaleUsesUtf8()) {
    g_have_terminal = ::isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_user_mode) == 0;
    InstallHandlers();
    IgnorePipeSignal();
    if (g_have_terminal) {
      g_key_mode = g_user_mode;
      g_key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
      g_key_mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);  // ENTER is CR, as the waits know it
      g_key_mode.c_cc[VMIN] = 1;
      g_key_mode.c_cc[VTIME] = 0;
    }
    BecomeLive();
  }

  ~SystemConsole() override { Finish(); }

  void Close() override {
    Flush();
    if (g_screen_fd == STDOUT_FILENO) {
      // The colours' reset is the last text on the terminal, checked as the rest was.
      g_screen_fd = -1;
      Put(kDefaultColorsCode);
    }
    EndTerminalUse();
    if (!closed()) {
      MarkClosed();
      // Where the data lands only at a close (a file system over the network), its failure comes
      // from there: a close of a copy of the descriptor tells it as a close of the descriptor
      // would. Standard output itself stays open to the process's end, so that nothing opened
      // later takes its number.
      const int copy = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
      if (copy < 0) {
        Fail(errno);
      } else if (::close(copy) != 0 && errno != EINTR) {
        Fail(errno);
      }
    }
    ThrowIfFailed();
  }

  void TakeTerminal() override {
    if (!took_terminal_) {
      took_terminal_ = true;
      g_taken = 1;
      TakeTerminalAgain();
    }
  }

  std::optional<std::string> ReadKey() override {
    TakeTerminal();
    Flush();
    return keys_.Next();
  }

  void ClearScreen(uint8_t attribute) override {
    if (!TakesScreenCodes(std::getenv("TERM"))) {
      return;
    }
    int screen = Screen();
    if (screen < 0) {
      return;
    }
    std::string colors = ColorCode(attribute);
    g_screen_fd = -1;  // the handlers leave the colour code alone while it changes
    if (colors.size() <= g_color_code.size()) {
      std::memcpy(g_color_code.data(), colors.data(), colors.size());
      g_color_code_length = colors.size();
    }
    std::string codes = colors + std::string(kClearAndHomeCode);
    if (screen == STDOUT_FILENO) {
      Write(codes);  // in order with the text around it
    } else {
      WriteAll(screen, codes);  // the screen beside the output, whose failure leaves text as it is
    }
    g_screen_fd = screen;
  }

  void WriteError(std::string_view line) override {
    PutBuffered();
    WriteAll(STDERR_FILENO, std::string(line) + "\n");
  }

  void ReleaseTerminal() override {
    Flush();
    GiveTerminalBack();
    g_taken = 0;
    RestorePipeSignal();
  }

  void ReclaimTerminal() override {
    IgnorePipeSignal();
    if (took_terminal_) {
      g_taken = 1;
      TakeTerminalAgain();
    }
  }

  bool ShowsOnTerminal() override { return on_terminal_; }
  bool UsesUtf8() override { return utf8_; }
  bool TypesCharacters() override { return false; }

  void Finish() override {
    if (finished_) {
      return;
    }
    finished_ = true;
    PutBuffered();  // first, so that the colours are reset after the last text
    EndTerminalUse();
    RestorePipeSignal();
    RestoreHandlers();
    if (own_screen_fd_ >= 0) {
      ::close(own_screen_fd_);
    }
    EndLive();
    if (failure() == EPIPE && PipeSignalEnds()) {
      // As cat and grep end when their reader has gone; the shell sees 128 + SIGPIPE.
      std::raise(SIGPIPE);
    }
  }

 private:
  int PutToSystem(std::string_view bytes) override { return WriteAll(STDOUT_FILENO, bytes); }

  void EndTerminalUse() override {
    GiveTerminalBack();
    g_taken = 0;
    g_screen_fd = -1;
  }

  // Standard output when it is a terminal, else the controlling terminal; -1 for none.
  int Screen() {
    if (!screen_looked_up_) {
      screen_looked_up_ = true;
      if (::isatty(STDOUT_FILENO)) {
        screen_fd_ = STDOUT_FILENO;
      } else {
        own_screen_fd_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        screen_fd_ = own_screen_fd_;
      }
    }
    return screen_fd_;
  }

  void InstallHandlers() {
    for (const Handler& handler : Handlers()) {
      struct sigaction ours {};
      ours.sa_handler = handler.handler;
      ours.sa_flags = SA_RESTART;
      sigemptyset(&ours.sa_mask);
      struct sigaction& previous = g_previous[static_cast<size_t>(handler.signal_number)];
      sigaction(handler.signal_number, nullptr, &previous);
      // A signal ignored by whoever started the tool (nohup, a background job) stays ignored.
      if (previous.sa_handler != SIG_IGN) {
        sigaction(handler.signal_number, &ours, nullptr);
      }
    }
  }

  void RestoreHandlers() {
    for (const Handler& handler : Handlers()) {
      sigaction(handler.signal_number, &g_previous[static_cast<size_t>(handler.signal_number)],
                nullptr);
    }
  }

  DescriptorSource input_;
  KeyDecoder keys_;
  bool on_terminal_;
  bool utf8_;
  bool screen_looked_up_ = false;
  int screen_fd_ = -1;
  int own_screen_fd_ = -1;
  bool finished_ = false;
  bool took_terminal_ = false;  // the run has set the terminal's mode at least once
};

}  // namespace

std::unique_ptr<Console> MakeSystemConsole() {
  return std::make_unique<SystemConsole>();
}

}  // namespace kvmaint
