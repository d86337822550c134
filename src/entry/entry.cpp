#include "entry/entry.h"

#include <algorithm>
#include <vector>

#include "command_table.h"
#include "data/data_files.h"
#include "entry/dispatch.h"
#include "entry/texts.h"
#include "platform/failure.h"
#include "run/console_ops.h"
#include "run/folder_lock.h"
#include "run/session.h"
#include "version.h"

namespace kvmaint {

namespace {

// Bits 0-3 the foreground, bit 7 blinking for 16..31, bits 4-6 the background.
uint8_t TextAttribute(int foreground, int background) {
  // For example, foreground 20 on background 1 gives 0x04 | 0x80 | 0x10 = 0x94.
  return static_cast<uint8_t>((foreground & 0x0F) | ((foreground & 0x10) << 3) |
                              ((background & 0x07) << 4));
}

void ShowUsage(Console& console) {
  for (std::string_view line : kUsageHead) {
    WriteLine(console, line);
  }
  std::vector<UsageLine> lines;
  for (const CommandRow& row : CommandTable()) {
    lines.insert(lines.end(), row.usage.begin(), row.usage.end());
  }
  // The table is in search order, so the lines are sorted by place: LIST, fifth in the table, is
  // shown first.
  std::sort(lines.begin(), lines.end(),
            [](const UsageLine& a, const UsageLine& b) { return a.place < b.place; });
  for (const UsageLine& line : lines) {
    WriteLine(console, line.text);
  }
  for (std::string_view line : kUsageFoot) {
    WriteLine(console, line);
  }
}

Outcome RunCommand(const ChosenCommand& command, Session& session) {
  if (command.run == nullptr) {
    ShowUsage(session.console);
    return Outcome::kDone;
  }
  // A backup in waiting that an interrupted run left may hold the only copy of a backup: named
  // first, once the run knows it is no other run's (which holds the lock).
  if (command.lock == FolderLockUse::kAtStart && !LockGameFolder(session)) {
    Tell(session.console, kFolderBusyTail);
    return Outcome::kRefused;
  }
  if (command.lock == FolderLockUse::kOwn && !FolderHolder(session)) {
    TellKeptLeftovers(session);
  }
  return command.run(session, command.argument);
}

// The run up to its last output: the version line, or the banner and one command. Its exit
// status; a system failure is told here, a failure of standard output passed on.
int RunToTheEnd(const std::vector<std::string>& arguments, FileSystem& fs, Console& console,
                Editor& editor) {
  if (arguments.size() == 1 && arguments[0] == "--version") {
    // A Linux-style line for scripts, not one of the DOS console texts.
    console.Write(std::string("kvmaint ") + kVersion + "\n");
    return 0;
  }
  const ChosenCommand command = ChooseCommand(MakeCommandText(arguments));
  Session session{fs, console, editor, {}, {}, {}, {}, TextAttribute(7, 0)};
  // The folder's lock goes with the run, however the command ends (its lock file with it).
  struct Unlock {
    Session& session;
    ~Unlock() {
      try {
        UnlockGameFolder(session);
      } catch (...) {
        // Only a warning could fail here; the run's own outcome is the one to report.
      }
    }
  } unlock{session};
  if (command.terminal == TerminalUse::kAlways || console.ShowsOnTerminal()) {
    console.TakeTerminal();
    console.ClearScreen(session.text_attribute);
  }
  WriteText(console, kGameTitle);
  WriteLine(console, kBannerTitleTail);
  WriteLine(console, kBannerNotice);
  try {
    const Outcome outcome = RunCommand(command, session);
    session.text_attribute = TextAttribute(7, 0);
    return ExitStatus(outcome);
  } catch (const Failure& failure) {
    console.WriteError(std::string("kvmaint: ") + failure.what());
    return 1;
  }
}

}  // namespace

int RunKvmaint(const std::vector<std::string>& arguments, FileSystem& fs, Console& console,
               Editor& editor) {
  try {
    const int status = RunToTheEnd(arguments, fs, console, editor);
    console.Close();
    return status;
  } catch (const OutputFailure& failure) {
    // The console has given the terminal back already. A reader that has gone hears nothing.
    if (!failure.reader_gone()) {
      console.WriteError(std::string("kvmaint: ") + failure.what());
    }
    return 1;
  }
}

}  // namespace kvmaint
