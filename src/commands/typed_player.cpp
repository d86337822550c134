#include "typed_player.h"

#include <string>

#include "data/text_rules.h"
#include "run/console_ops.h"

namespace kvmaint {

TypedPlayer FindTypedPlayer(Session& session, RecordFile& file, std::string_view typed,
                            const PlayerSearchTexts& texts) {
  Console& console = session.console;
  const TypedText text = console.TypesCharacters() ? TypedText::kCharacters
                         : console.UsesUtf8()      ? TypedText::kUtf8
                                                   : TypedText::kBytes;
  TypedPlayer player{MakeTypedName(typed, text)};
  const std::string shown = ShownName(console, player.name);
  WriteLine(console);
  WriteText(console, texts.searching);
  WriteLine(console, shown);
  player.record = FindUserByTypedName(file, player.name, session.current_user);
  if (player.record == 0) {
    WriteLine(console);
    WriteText(console, texts.not_found_head);
    if (texts.names_player) {
      WriteText(console, texts.trims_name ? TrimBlanksAndNuls(shown) : shown);
    }
    WriteLine(console, texts.not_found_tail);
  }
  return player;
}

}  // namespace kvmaint
