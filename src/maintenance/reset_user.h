#pragma once

#include <string_view>

#include "app/session.h"

namespace kvmaint {

// RESET: copies the player's record from yesterday's KARVELON.$$$ over the same record number.
void ResetUser(Session& session, std::string_view name);

}  // namespace kvmaint
