#pragma once

#include "app/session.h"

namespace kvmaint {

// IMPORT: reads EXPORT.TXT, recognises its page kind and hands it to that kind's import.
void ImportExchangeFile(Session& session);

}  // namespace kvmaint
