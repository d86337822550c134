#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvmaint {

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
  kVersion,
};

struct ChosenCommand {
  CommandKind kind = CommandKind::kUsage;
  std::string argument;  // the player's name, for the commands that take one
  friend bool operator==(const ChosenCommand&, const ChosenCommand&) = default;
};

// The arguments joined with single blanks, leading blanks and tabs removed, a-z upper-cased.
std::string MakeCommandText(const std::vector<std::string>& arguments);
// Picks the command by the first keyword found, in the fixed keyword order.
ChosenCommand ChooseCommand(std::string_view command_text);

}  // namespace kvmaint
