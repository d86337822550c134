#pragma once

#include <string_view>

#include "app/session.h"

namespace kvmaint {

// EDIT: the page EXPORT would write, in the operator's editor, checked and applied as IMPORT would.
void EditUser(Session& session, std::string_view name);
void EditChampions(Session& session);
void EditTopTen(Session& session);

}  // namespace kvmaint
