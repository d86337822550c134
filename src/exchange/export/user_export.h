#pragma once

#include <string_view>

#include "app/session.h"

namespace kvmaint {

// Finds the player and puts the record into the page's brackets, telling the search on the
// console. False, after the message that says why, when there is no page to write.
bool FillUserPage(Session& session, std::string_view name);

}  // namespace kvmaint
