#include "app/dispatch.h"

#include "exchange/field_text.h"

namespace kvmaint {

namespace {

enum class Keyword { kImport, kExport, kReset, kDelete, kList, kEdit };

struct KeywordEntry {
  std::string_view text;
  Keyword keyword;
};

// Searched in this order; the first found anywhere in the line wins, even inside a name.
// EDIT comes last, so that every line that held one of the others before still runs it.
constexpr KeywordEntry kKeywords[] = {
    {"IMPORT", Keyword::kImport}, {"EXPORT", Keyword::kExport}, {"RESET", Keyword::kReset},
    {"DELETE", Keyword::kDelete}, {"LIST", Keyword::kList},     {"EDIT", Keyword::kEdit},
};

// The text after the keyword, trailing then leading blanks and NULs removed (tabs stay).
std::string ArgumentAfter(std::string_view text, size_t position, size_t length) {
  return std::string(TrimBlanksAndNuls(text.substr(position + length)));
}

ChosenCommand ChoosePage(std::string argument, CommandKind user, CommandKind champions,
                         CommandKind top_ten) {
  if (argument.empty()) {
    return {CommandKind::kUsage, {}};
  }
  if (argument == "CHAMPION" || argument == "CHAMP") {
    return {champions, {}};
  }
  if (argument == "TOP-TEN" || argument == "TOPTEN") {
    return {top_ten, {}};
  }
  return {user, std::move(argument)};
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
  for (const KeywordEntry& entry : kKeywords) {
    size_t position = text.find(entry.text);
    if (position == std::string_view::npos) {
      continue;
    }
    std::string argument = ArgumentAfter(text, position, entry.text.size());
    switch (entry.keyword) {
      case Keyword::kImport:
        return {CommandKind::kImport, {}};
      case Keyword::kExport:
        return ChoosePage(std::move(argument), CommandKind::kExportUser,
                          CommandKind::kExportChampions, CommandKind::kExportTopTen);
      case Keyword::kReset:
        return {CommandKind::kReset, std::move(argument)};
      case Keyword::kDelete:
        return {CommandKind::kDelete, std::move(argument)};
      case Keyword::kList:
        return {CommandKind::kList, {}};
      case Keyword::kEdit:
        return ChoosePage(std::move(argument), CommandKind::kEditUser, CommandKind::kEditChampions,
                          CommandKind::kEditTopTen);
    }
  }
  return {CommandKind::kUsage, {}};
}

}  // namespace kvmaint
