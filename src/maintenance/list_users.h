#pragma once

#include "app/session.h"

namespace kvmaint {

// LIST: every record's number and stored name, 18 to a screen page.
void ListUsers(Session& session);

}  // namespace kvmaint
