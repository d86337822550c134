#pragma once

#include <cstdint>
#include <string_view>

#include "data/record_file.h"
#include "run/session.h"

namespace kvmaint {

// What a command says while it looks up the player the operator typed.
struct PlayerSearchTexts {
  std::string_view searching;  // before the name, on the line after an empty one
  // When no record holds the name, after an empty line: the head, the name as typed where
  // `names_player` (trimmed where `trims_name`), and the tail.
  std::string_view not_found_head;
  bool names_player;
  bool trims_name;
  std::string_view not_found_tail;
};

// The typed name, and the record that holds it (0: none).
struct TypedPlayer {
  TypedName name;
  int16_t record = 0;
};

// Says that it searches the file for the typed name, finds the first record that holds it
// (FindUserByTypedName, into the session's user record), and says so when no record does.
TypedPlayer FindTypedPlayer(Session& session, RecordFile& file, std::string_view typed,
                            const PlayerSearchTexts& texts);

}  // namespace kvmaint
