#pragma once

#include <string_view>

#include "app/session.h"

namespace kvmaint {

// DELETE: removes the player's record, leaving the former user file as KARVELON.OLD.
void DeleteUser(Session& session, std::string_view name);

}  // namespace kvmaint
