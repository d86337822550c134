#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/editor.h"
#include "platform/failure.h"

namespace kvmaint {

namespace {

// Shared with the signal handlers; written only while the signals concerned are blocked, or as
// single sig_atomic_t values.
std::array<char, 4096> g_private_path{};
volatile std::sig_atomic_t g_private_file_armed = 0;  // the handlers remove the file when set
volatile std::sig_atomic_t g_editor_pid = 0;
volatile std::sig_atomic_t g_signal_for_editor = 0;

bool g_private_file_exists = false;  // one at a time, since the handlers know one path

// The signals that end the run; the private file goes before the run does.
constexpr std::array<int, 4> kEndingSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
std::array<struct sigaction, kEndingSignals.size()> g_before_private_file{};

sigset_t SetOf(std::initializer_list<int> signal_numbers) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : signal_numbers) {
    sigaddset(&set, signal_number);
  }
  return set;
}

// Holds the signals back for the life of the object.
class SignalsHeld {
 public:
  explicit SignalsHeld(const sigset_t& set) { sigprocmask(SIG_BLOCK, &set, &before_); }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};

void SetHandler(int signal_number, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, previous);
}

bool IsIgnored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void RemovePrivateFileAndEnd(int signal_number) {
  int saved_errno = errno;
  if (g_private_file_armed) {
    g_private_file_armed = 0;
    ::unlink(g_private_path.data());
  }
  // The handling that was there before (the console's, which gives the terminal back) takes the
  // same signal as soon as this handler returns.
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (kEndingSignals[i] == signal_number) {
      sigaction(signal_number, &g_before_private_file[i], nullptr);
    }
  }
  std::raise(signal_number);
  errno = saved_errno;
}

void PassOnToEditor(int signal_number) {
  g_signal_for_editor = signal_number;
  if (g_editor_pid > 0) {
    ::kill(static_cast<pid_t>(g_editor_pid), signal_number);
  }
}

// A value holding any of these is a shell command (a quoted path with blanks, arguments,
// variables); without them it names the program alone.
constexpr std::string_view kShellCharacters = "|&;<>()$`\\\"' \t\n*?[]#~=%{}!";

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\n") == std::string_view::npos;
}

// $VISUAL, else $EDITOR, else vi; an empty or all-blank variable counts as unset.
std::string EditorValue() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && !IsBlank(value)) {
      return value;
    }
  }
  return "vi";
}

// The words to run the editor with on `path`: a plain value as the program itself, any other
// through the shell, which is given the path as "$@" so that no character of it is interpreted.
std::vector<std::string> EditorCommand(const std::string& value, const std::string& path) {
  if (value.find_first_of(kShellCharacters) == std::string::npos) {
    return {value, path};
  }
  return {"/bin/sh", "-c", value + " \"$@\"", value, path};
}

// The tool steps aside while the editor runs, as a shell does for the command it waits for:
// SIGINT and SIGQUIT from the keyboard are the editor's alone, and SIGTERM or SIGHUP sent to the
// tool reaches the editor, which ends first, so that the tool can clean up after it.
class SignalsDuringEdit {
 public:
  SignalsDuringEdit() {
    sigaction(SIGINT, nullptr, &interrupt_);
    sigaction(SIGQUIT, nullptr, &quit_);
    sigaction(SIGTERM, nullptr, &terminate_);
    sigaction(SIGHUP, nullptr, &hang_up_);
    g_signal_for_editor = 0;
    SetHandler(SIGINT, SIG_IGN, nullptr);
    SetHandler(SIGQUIT, SIG_IGN, nullptr);
    // A signal ignored by whoever started the tool (nohup) stays ignored.
    if (!IsIgnored(terminate_)) {
      SetHandler(SIGTERM, PassOnToEditor, nullptr);
    }
    if (!IsIgnored(hang_up_)) {
      SetHandler(SIGHUP, PassOnToEditor, nullptr);
    }
  }
  ~SignalsDuringEdit() {
    sigaction(SIGINT, &interrupt_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
    sigaction(SIGTERM, &terminate_, nullptr);
    sigaction(SIGHUP, &hang_up_, nullptr);
  }
  SignalsDuringEdit(const SignalsDuringEdit&) = delete;
  SignalsDuringEdit& operator=(const SignalsDuringEdit&) = delete;

  // In the child before exec: the keyboard's signals have their default action, so that the
  // editor can use or catch them; SIGTERM and SIGHUP stay ignored where the tool was started so.
  void ForEditor() const {
    SetHandler(SIGINT, SIG_DFL, nullptr);
    SetHandler(SIGQUIT, SIG_DFL, nullptr);
    SetHandler(SIGTERM, IsIgnored(terminate_) ? SIG_IGN : SIG_DFL, nullptr);
    SetHandler(SIGHUP, IsIgnored(hang_up_) ? SIG_IGN : SIG_DFL, nullptr);
  }

 private:
  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
  struct sigaction terminate_ {};
  struct sigaction hang_up_ {};
};

struct EditorEnd {
  int start_error = 0;  // errno of a failed fork or exec
  int status = 0;       // as waitpid gives it
  int passed_on = 0;    // the SIGTERM or SIGHUP the tool received meanwhile
};

EditorEnd RunAndWait(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);

  EditorEnd end;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    end.start_error = errno;
    return end;
  }
  SignalsHeld held(SetOf({SIGTERM, SIGHUP}));
  SignalsDuringEdit signals;
  pid_t pid = ::fork();
  if (pid == 0) {
    signals.ForEditor();
    sigprocmask(SIG_SETMASK, &held.before(), nullptr);
    ::execvp(argv[0], argv.data());
    int error = errno;
    // The parent learns why through the pipe, which a successful exec closes unwritten.
    [[maybe_unused]] ssize_t ignored = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  if (pid < 0) {
    end.start_error = errno;
    ::close(report[0]);
    return end;
  }
  g_editor_pid = pid;
  sigprocmask(SIG_SETMASK, &held.before(), nullptr);

  ssize_t n;
  while ((n = ::read(report[0], &end.start_error, sizeof end.start_error)) < 0 && errno == EINTR) {
  }
  if (n != static_cast<ssize_t>(sizeof end.start_error)) {
    end.start_error = 0;
  }
  ::close(report[0]);
  while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
  }

  sigset_t passing = SetOf({SIGTERM, SIGHUP});
  sigprocmask(SIG_BLOCK, &passing, nullptr);
  g_editor_pid = 0;
  end.passed_on = g_signal_for_editor;
  return end;  // the handlers, then the signal mask, are put back here
}

class SystemEditor : public Editor {
 public:
  explicit SystemEditor(Console& console) : console_(console) {}

  void Edit(const std::string& path) override {
    const std::string program = EditorValue();
    console_.ReleaseTerminal();
    EditorEnd end = RunAndWait(EditorCommand(program, path));
    if (end.passed_on != 0) {
      // The tool was told to end: it does so now that the editor has, by the same signal, with
      // the private file's handler removing the file on the way.
      std::raise(end.passed_on);
    }
    console_.ReclaimTerminal();
    if (end.start_error != 0) {
      throw Failure::System("start the editor", program, end.start_error);
    }
    if (WIFSIGNALED(end.status)) {
      const int signal_number = WTERMSIG(end.status);
      throw Failure("the editor " + program + " was ended by signal " +
                    std::to_string(signal_number) + " (" + ::strsignal(signal_number) + ")");
    }
    if (WIFEXITED(end.status) && WEXITSTATUS(end.status) != 0) {
      throw Failure("the editor " + program + " ended with status " +
                    std::to_string(WEXITSTATUS(end.status)));
    }
  }

 private:
  Console& console_;
};

}  // namespace

std::unique_ptr<Editor> MakeSystemEditor(Console& console) {
  return std::make_unique<SystemEditor>(console);
}

PrivateFile::PrivateFile() {
  const char* tmpdir = std::getenv("TMPDIR");
  folder_ = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  std::string pattern = folder_ + "/kvmaint-edit-XXXXXX";
  if (g_private_file_exists) {
    throw Failure("a private file is already in use");
  }
  if (pattern.size() >= g_private_path.size()) {
    throw Failure::System("create a private file in", folder_, ENAMETOOLONG);
  }
  // The file never exists without the handlers that remove it.
  SignalsHeld held(SetOf({SIGHUP, SIGINT, SIGQUIT, SIGTERM}));
  int fd = ::mkstemp(pattern.data());  // mode 0600, a name nobody else has
  if (fd < 0) {
    throw Failure::System("create a private file in", folder_, errno);
  }
  ::close(fd);
  path_ = pattern;
  name_ = pattern.substr(folder_.size() + 1);
  std::memcpy(g_private_path.data(), path_.c_str(), path_.size() + 1);
  g_private_file_armed = 1;
  g_private_file_exists = true;
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &g_before_private_file[i]);
    if (!IsIgnored(g_before_private_file[i])) {
      SetHandler(kEndingSignals[i], RemovePrivateFileAndEnd, nullptr);
    }
  }
}

PrivateFile::~PrivateFile() {
  SignalsHeld held(SetOf({SIGHUP, SIGINT, SIGQUIT, SIGTERM}));
  if (g_private_file_armed) {
    g_private_file_armed = 0;
    ::unlink(path_.c_str());
  }
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], &g_before_private_file[i], nullptr);
  }
  g_private_file_exists = false;
}

void PrivateFile::Keep() {
  g_private_file_armed = 0;
}

}  // namespace kvmaint
