#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"

namespace kvmaint {

// What a command line can run: each command of the command table, the page commands once per
// page kind, and the usage screen.
enum class CommandKind {
  kUsage,
  kImport,
  kExportUser,
  kExportChampions,
  kExportTopTen,
  kReset,
  kDelete,
  kList,
  kEditUser,
  kEditChampions,
  kEditTopTen,
  kCheck,
  kRestore,
};

// Whether a run takes the terminal (keys one at a time without echo) and clears the screen.
enum class TerminalUse {
  kAlways,          // every command that may ask, and the usage screen
  kWhenShownThere,  // only when standard output is a terminal; into a pipe or a file the run
                    // reads no key and leaves the terminal alone
};

// Whether a run holds the game folder's lock from its start to its end, the question included.
enum class FolderLockUse {
  kAtStart,  // every command that may write a file
  kNone,     // the commands that only read, and the usage screen
  kOwn,      // the command takes it itself, when it comes to writing (EDIT, once the editor has
             // closed, so that an edit in progress keeps nobody out)
};

struct ChosenCommand {
  CommandKind kind = CommandKind::kUsage;
  std::string argument;           // the player's name, for the commands that take one
  CommandFunction run = nullptr;  // nullptr for the usage screen
  TerminalUse terminal = TerminalUse::kAlways;
  FolderLockUse lock = FolderLockUse::kNone;
  friend bool operator==(const ChosenCommand&, const ChosenCommand&) = default;
};

// The arguments joined with single blanks, leading blanks and tabs removed, a-z upper-cased.
std::string MakeCommandText(const std::vector<std::string>& arguments);
// Picks the command by the first keyword found, in the command table's order.
ChosenCommand ChooseCommand(std::string_view command_text);

}  // namespace kvmaint
