#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"

namespace kvmaint {

// Finds the player and puts the record into the page's brackets, telling the search on the
// console. Answers the record number, or 0, after the message that says why, when there is no
// page to write.
int16_t FillUserPage(Session& session, std::string_view name);
// The notes on the fields of the player just put into the page (see PageNotes).
std::vector<std::string> UserPageNotes(const Session& session, int16_t record_number);

}  // namespace kvmaint
