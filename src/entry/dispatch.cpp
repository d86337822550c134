/*
 * Turns the words of the command line into a ChosenCommand. MakeCommandText makes one upper-case
 * string, ChooseCommand searches it for the table's keywords, and ChooseAction lets the row found
 * decide what becomes of the text behind the keyword. A default ChosenCommand, whose run is null,
 * stands for the usage screen.
 */
#include "entry/dispatch.h"

#include "command_table.h"
#include "data/text_rules.h"

namespace kvmaint {

namespace {

ChosenCommand ChooseAction(const CommandRow& row, std::string argument) {
  auto Chosen = [&row](const CommandAction& action, std::string text = {}) {
    return ChosenCommand{action.kind, std::move(text), action.run, row.terminal, row.lock};
  };
  switch (row.argument) {
    case ArgumentForm::kNone:
      return Chosen(row.action);
    case ArgumentForm::kName:
      return Chosen(row.action, std::move(argument));
    case ArgumentForm::kPage:
      if (argument.empty()) {
        return {};
      }
      // The whole text must match: "CHAMPIONS" falls through and is taken as a player's name.
      if (argument == "CHAMPION" || argument == "CHAMP") {
        return Chosen(row.champion_page);
      }
      if (argument == "TOP-TEN" || argument == "TOPTEN") {
        return Chosen(row.top_ten_page);
      }
      return Chosen(row.action, std::move(argument));
  }
  return {};
}

}  // namespace

std::string MakeCommandText(const std::vector<std::string>& arguments) {
  std::string joined;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) {
      joined += ' ';
    }
    joined += arguments[i];
  }
  size_t start = joined.find_first_not_of(" \t");
  return start == std::string::npos ? std::string()
                                    : UpperCase(std::string_view(joined).substr(start));
}

ChosenCommand ChooseCommand(std::string_view text) {
  for (const CommandRow& row : CommandTable()) {
    // Table order decides, not position in the text: "LIST RESET" runs RESET, with an empty name.
    size_t position = text.find(row.keyword);
    if (position == std::string_view::npos) {
      continue;
    }
    // The text after the keyword, trailing then leading blanks and NULs removed (tabs stay).
    std::string argument(TrimBlanksAndNuls(text.substr(position + row.keyword.size())));
    return ChooseAction(row, std::move(argument));
  }
  return {};
}

}  // namespace kvmaint
