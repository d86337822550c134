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
#include <string>
#include <thread>
#include <vector>

#include "data/records.h"
#include "platform/terminal_codes.h"
#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace kvmaint {
namespace {

using testing::FreshTerminalSettings;
using testing::SameSettings;
using testing::TempFolder;
using testing::TerminalRun;

std::string UserFile(int players) {
  std::vector<UserRecord> records(static_cast<size_t>(players));
  for (int i = 0; i < players; ++i) {
    records[static_cast<size_t>(i)].SetFullName("PLAYER " + std::to_string(i + 1));
  }
  return testing::Bytes(records);
}

// One thing the operator (or the system) does to the running program.
struct Action {
  enum Kind { kWaitFor, kWaitForKeyMode, kType, kSignal } kind;
  std::string text;
  int signal_number = 0;
};
Action WaitFor(std::string text) {
  return {Action::kWaitFor, std::move(text)};
}
Action WaitForKeyMode() {
  return {Action::kWaitForKeyMode, {}};
}
Action Type(std::string keys) {
  return {Action::kType, std::move(keys)};
}
Action Send(int signal_number) {
  return {Action::kSignal, {}, signal_number};
}

constexpr char kPause[] = "Press SPACE BAR To Continue Or ESCape To Abort";
constexpr char kDeleteQuestion[] = "Delete Record [Y]es / [N]o";
constexpr char kDeleteAborted[] = "Delete Aborted, Nothing Changed.";

struct SessionCase {
  const char* what;
  std::vector<std::string> arguments;
  int players;
  std::vector<Action> actions;
  int end_signal;  // 0: the program exits with status 0
  // Each of these must occur somewhere in all that the terminal showed, and none of not_shown may.
  std::vector<std::string> shown;
  std::vector<std::string> not_shown;
};

// Rows that wait for kPause or the question type only once the program has asked; the others that
// type send their keys earlier. In "zqjxn" the first four keys are no answer and must not be
// echoed, and the n then declines. \x1b[A is the up arrow, whose first byte alone would be ESC;
// the listing must still reach record 20.
const SessionCase kSessionCases[] = {
    {"normal end", {"list"}, 5, {}, 0, {"Record #05  PLAYER 5"}, {}},
    {"ESC at the listing pause",
     {"list"},
     20,
     {WaitFor(kPause), Type("\x1b")},
     0,
     {"Record #18"},
     {"Record #19"}},
    {"a cursor key at the pause is one key that does not abort",
     {"list"},
     20,
     {WaitFor(kPause), Type("\x1b[A ")},
     0,
     {"Record #20"},
     {}},
    {"keys typed ahead of the question answer it, unechoed",
     {"delete", "player", "3"},
     5,
     {WaitForKeyMode(), Type("zqjxn")},
     0,
     {kDeleteQuestion, kDeleteAborted},
     {"zqjx"}},
    {"a key typed while the program starts is not lost",
     {"delete", "player", "3"},
     5,
     {Type("n")},
     0,
     {kDeleteAborted},
     {}},
    {"Ctrl-C at the question ends the program",
     {"delete", "player", "3"},
     5,
     {WaitFor(kDeleteQuestion), Type("\x03")},
     SIGINT,
     {},
     {kDeleteAborted}},
    {"SIGTERM at the question",
     {"delete", "player", "3"},
     5,
     {WaitFor(kDeleteQuestion), Send(SIGTERM)},
     SIGTERM,
     {},
     {}},
    {"the reset's early end, the name missing from yesterday's file",
     {"reset", "nobody"},
     5,
     {},
     0,
     {"User Name: NOBODY Not Found In Yesterday's File"},
     {}},
    {"SIGHUP at the question",
     {"delete", "player", "3"},
     5,
     {WaitFor(kDeleteQuestion), Send(SIGHUP)},
     SIGHUP,
     {},
     {}},
};

// Every way out leaves the terminal as it was: its settings, its colours; and keys never
// change a file unless they answer Y.
TEST(TerminalTest, EveryWayOutGivesTheTerminalBack) {
  // Read from a separate pseudo-terminal, these settings both start each run and serve as the
  // reference at its end.
  const termios before = FreshTerminalSettings();
  for (const SessionCase& c : kSessionCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string users = UserFile(c.players);
    folder.Write("KARVELON.DAT", users);
    folder.Write("KARVELON.$$$", users);
    TerminalRun run(folder.path(), c.arguments, before, {});
    ASSERT_TRUE(run.started());
    for (const Action& action : c.actions) {
      switch (action.kind) {
        case Action::kWaitFor:
          ASSERT_TRUE(run.WaitFor(action.text)) << run.shown();
          break;
        case Action::kWaitForKeyMode:
          ASSERT_TRUE(run.WaitForKeyMode());
          break;
        case Action::kType:
          run.Type(action.text);
          break;
        case Action::kSignal:
          ASSERT_EQ(::kill(run.pid(), action.signal_number), 0) << std::strerror(errno);
          break;
      }
    }
    int status = run.End();
    // A nonzero end_signal asks for death by the signal itself: a program that caught SIGTERM and
    // exited with 143 would fail here.
    if (c.end_signal == 0) {
      ASSERT_TRUE(WIFEXITED(status)) << run.shown();
      EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << run.shown();
      EXPECT_EQ(WTERMSIG(status), c.end_signal);
    }
    // The run object still holds its side of the terminal open, so the settings can be read after
    // the program has ended.
    EXPECT_TRUE(SameSettings(run.Settings(), before));
    std::string shown = run.shown();
    // The reset must be the very last output, also when a signal ended the program.
    EXPECT_TRUE(shown.ends_with(kDefaultColorsCode)) << shown;
    for (const std::string& text : c.shown) {
      EXPECT_NE(shown.find(text), std::string::npos) << text << " in:\n" << shown;
    }
    for (const std::string& text : c.not_shown) {
      EXPECT_EQ(shown.find(text), std::string::npos) << text << " in:\n" << shown;
    }
    // No row answers Y, so the bytes must be unchanged in each.
    EXPECT_EQ(folder.Read("KARVELON.DAT"), users);
  }
}

// Every signal that can be caught and whose default ends the process, sent while a question
// waits: the terminal is given back as it was, then the run ends by that same signal.
// What the tool showed. Under user-mode emulation qemu adds a line of its own after the tool's
// last bytes when a signal dumps core: "qemu: uncaught target signal 3 (Quit) - core dumped".
std::string ShownByTheTool(const std::string& shown) {
  const size_t note = shown.rfind("qemu: uncaught target signal ");
  return testing::ToolEmulator().empty() || note == std::string::npos ? shown
                                                                      : shown.substr(0, note);
}

TEST(TerminalTest, EverySignalThatEndsTheRunGivesTheTerminalBackFirst) {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU,   SIGXFSZ, SIGPWR,  SIGIO,   SIGSYS,
                              SIGTRAP,   SIGABRT, SIGSTKFLT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    signals.push_back(signal_number);
  }
  const termios before = FreshTerminalSettings();
  TempFolder folder;
  const std::string users = UserFile(5);
  folder.Write("KARVELON.DAT", users);
  TerminalRun::Options options;
  // A sanitizer's own report of a fault would end the run by an exit of its own.
  options.environment = {{"ASAN_OPTIONS",
                          "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
                          "handle_sigill=0:handle_abort=0:disable_coredump=1"}};
  for (int signal_number : signals) {
    SCOPED_TRACE(std::to_string(signal_number) + " " + strsignal(signal_number));
    TerminalRun run(folder.path(), {"delete", "player", "3"}, before, options);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.WaitFor(kDeleteQuestion)) << run.shown();
    ASSERT_TRUE(run.WaitForKeyMode());
    const int sent = ::kill(run.pid(), signal_number);
    const int why = errno;
    if (sent != 0 && why == EINVAL && !testing::ToolEmulator().empty()) {
      // qemu-user keeps the last real-time signals for itself: a process under it cannot be
      // sent them.
      ::kill(run.pid(), SIGKILL);
      run.End();
      continue;
    }
    ASSERT_EQ(sent, 0) << std::strerror(why);
    const int status = run.End();
    ASSERT_TRUE(WIFSIGNALED(status)) << run.shown();
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_TRUE(SameSettings(run.Settings(), before));
    EXPECT_TRUE(ShownByTheTool(run.shown()).ends_with(kDefaultColorsCode)) << run.shown();
  }
  EXPECT_EQ(folder.Read("KARVELON.DAT"), users);
}

struct ScreenCase {
  const char* what;
  const char* term;
  bool stdout_to_file;
  // Whether the terminal must receive the clear code, wherever standard output goes.
  bool cleared;
  std::vector<std::string> arguments = {"list"};
  std::string text = "Record #02  PLAYER 2";  // a line the output must hold
};

// Rows that stop early take the defaults above: the list command and the line of record 2, the
// last of the two players in the file.
const ScreenCase kScreenCases[] = {
    {"terminal output", "xterm", false, true},
    {"output redirected to a file: the terminal itself is cleared",
     "xterm",
     true,
     true,
     {"usage"},
     "Usage For KVMAINT Utility"},
    {"a listing redirected to a file reads no key and leaves the terminal alone", "xterm", true,
     false},
    {"TERM=dumb", "dumb", false, false},
    {"TERM unset", nullptr, false, false},
};

// The screen is cleared on the terminal itself, never in redirected output, and its colours are
// reset after the last text.
TEST(TerminalTest, ClearsTheScreenOnlyOnATerminal) {
  const std::string clear = ColorCode(0x07) + std::string(kClearAndHomeCode);
  for (const ScreenCase& c : kScreenCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write("KARVELON.DAT", UserFile(2));
    TerminalRun::Options options;
    options.term = c.term;
    if (c.stdout_to_file) {
      options.stdout_file = folder.PathOf("out.txt");
    }
    TerminalRun run(folder.path(), c.arguments, FreshTerminalSettings(), options);
    ASSERT_TRUE(run.started());
    int status = run.End();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string text = c.stdout_to_file ? folder.Read("out.txt") : run.shown();
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    std::string shown = run.shown();
    if (c.cleared) {
      // At position 0, since nothing may be shown before the colour and the clear.
      EXPECT_EQ(shown.find(clear), 0u) << shown;
      EXPECT_TRUE(shown.ends_with(kDefaultColorsCode)) << shown;
    } else {
      // Looks for the escape byte itself, which rules out colour codes as well as the clear.
      EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    }
    if (c.stdout_to_file) {
      EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    }
  }
}

// Standard output that fails while the terminal is the tool's: the terminal is given back, its
// settings and its colours, before the failure line, which a closed pipe does not get.
TEST(TerminalTest, AFailedOutputGivesTheTerminalBackBeforeItsLine) {
  struct Case {
    const char* what;
    bool closed_pipe;
    int exit_status;  // -1: ended by SIGPIPE
    const char* line;
  };
  const Case kCases[] = {
      {"/dev/full", false, 1, "kvmaint: cannot write standard output: No space left on device"},
      {"a closed pipe", true, -1, ""},
  };
  const termios before = FreshTerminalSettings();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write("KARVELON.DAT", UserFile(3));
    TerminalRun::Options options;
    if (c.closed_pipe) {
      options.stdout_closed_pipe = true;
    } else {
      options.stdout_file = "/dev/full";
    }
    TerminalRun run(folder.path(), {"delete", "player 2"}, before, options);
    ASSERT_TRUE(run.started());
    const int status = run.End();
    if (c.exit_status < 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << run.shown();
      EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << run.shown();
      EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
    }
    EXPECT_TRUE(SameSettings(run.Settings(), before));
    // The terminal shows the colours set, their reset, then the line (a pty's CR LF).
    const std::string shown = run.shown();
    const std::string line = *c.line == '\0' ? "" : std::string(c.line) + "\r\n";
    EXPECT_TRUE(shown.ends_with(std::string(kDefaultColorsCode) + line)) << shown;
    EXPECT_EQ(folder.Read("KARVELON.DAT"), UserFile(3));
  }
}

struct ColorCase {
  uint8_t attribute;
  const char* code;
};

// An attribute holds the text colour in its low four bits, the background in the next three and
// blinking in the top bit. Its colour bits run blue, green, red from the lowest, where ANSI's run
// red, green, blue: 0x4E has background 4 (red), which becomes 41, and text 14, the bright form of
// 6, which becomes 93. 0x8A adds ;5 for blinking.
TEST(TerminalTest, MapsTextAttributesToAnsiColors) {
  const ColorCase kCases[] = {
      {0x07, "\x1b[0;37;40m"},    // light grey on black, the tool's own
      {0x1F, "\x1b[0;97;44m"},    // white on blue
      {0x4E, "\x1b[0;93;41m"},    // yellow on red
      {0x63, "\x1b[0;36;43m"},    // cyan on brown
      {0x70, "\x1b[0;30;47m"},    // black on light grey
      {0x8A, "\x1b[0;92;40;5m"},  // blinking light green
      {0x5D, "\x1b[0;95;45m"},    // light magenta on magenta
  };
  for (const ColorCase& c : kCases) {
    // Left as a uint8_t, the attribute would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.attribute));
    EXPECT_EQ(ColorCode(c.attribute), c.code);
  }
}

}  // namespace
}  // namespace kvmaint
