#pragma once

namespace kvmaint {

// One entry that a fatal signal should not leave behind (the folder's lock file): removed by
// the signal handlers of the system console before the run ends by the signal. The name lies in
// the folder of the descriptor; one entry at a time.
void RemoveIfKilled(int folder, const char* name);
// The run has removed it itself, or no longer owns it.
void ForgetIfKilled();
// Removes the entry, if one is set; async-signal-safe, for the handlers.
void RemoveWhatAKillLeaves();

}  // namespace kvmaint
