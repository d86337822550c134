#pragma once

#include <span>
#include <string_view>

#include "commands/commands.h"
#include "entry/dispatch.h"

namespace kvmaint {

// How a command's keyword forms the text it hands over.
enum class ArgumentForm {
  kNone,  // nothing; the rest of the line is ignored
  kName,  // the text after the keyword, blanks and NULs trimmed; handed over also when empty
  kPage,  // CHAMPION or CHAMP, TOP-TEN or TOPTEN choose that page; any other text is a player's
          // name; nothing at all shows the usage screen
};

struct CommandAction {
  CommandKind kind = CommandKind::kUsage;
  CommandFunction run = nullptr;
};

// One line of the usage screen, and its place among the command lines there (1 first).
struct UsageLine {
  int place;
  std::string_view text;
};

// One command of the command line.
struct CommandRow {
  std::string_view keyword;
  ArgumentForm argument;
  CommandAction action;  // for kPage, the action for a player's name
  CommandAction champion_page;
  CommandAction top_ten_page;
  std::span<const UsageLine> usage;
  FolderLockUse lock = FolderLockUse::kAtStart;
  TerminalUse terminal = TerminalUse::kAlways;
};

// Every command, in the order the keywords are looked for.
std::span<const CommandRow> CommandTable();

}  // namespace kvmaint
