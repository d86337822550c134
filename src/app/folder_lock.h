#pragma once

#include "app/session.h"

namespace kvmaint {

// Takes the game folder's lock, held until the run ends (or the folder is unlocked), so that
// no two runs that may write work in one folder at once. When another run holds it, tells who
// (the caller adds what happens now) and answers false. Where the file system cannot lock, one
// warning line goes to standard error and the run goes on without the lock.
bool LockGameFolder(Session& session);
// Lets other runs in again before the run ends.
void UnlockGameFolder(Session& session);

}  // namespace kvmaint
