#include "platform/fatal_cleanup.h"

#include <windows.h>

#include <atomic>
#include <cwchar>

#include "windows_files.h"

namespace kvmaint {

namespace {

// Ctrl+C, Ctrl+Break and the closing of the console are handled on a thread of their own:
// the path is written only while it is not set, and read only once it is.
wchar_t g_path[4096];
std::atomic<bool> g_set{false};

}  // namespace

// The folder's own lock is a file that the system removes with the process: only a lock file
// made where that lock fails is set here, by its full path.
void RemoveIfKilled(int /*folder*/, const char* /*name*/) {}

void RemoveFileIfKilled(const std::wstring& path) {
  g_set = false;
  if (path.empty() || path.size() >= sizeof g_path / sizeof g_path[0]) {
    return;
  }
  std::wmemcpy(g_path, path.c_str(), path.size() + 1);
  g_set = true;
}

void ForgetIfKilled() {
  g_set = false;
}

void RemoveWhatAKillLeaves() {
  if (g_set.exchange(false)) {
    ::DeleteFileW(g_path);
  }
}

}  // namespace kvmaint
