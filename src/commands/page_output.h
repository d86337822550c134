#pragma once

#include "run/session.h"

namespace kvmaint {

// Writes lines 1..lines of the page to EXPORT.TXT as one safely replaced file.
void WriteExchangeFile(Session& session, int lines);

}  // namespace kvmaint
