#include "platform/fatal_cleanup.h"

namespace kvmaint {

// A lock that the system drops with the process leaves nothing behind to remove.
void RemoveIfKilled(int /*folder*/, const char* /*name*/) {}

void ForgetIfKilled() {}

void RemoveWhatAKillLeaves() {}

}  // namespace kvmaint
