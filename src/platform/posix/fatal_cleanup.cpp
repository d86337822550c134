#include "platform/fatal_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace kvmaint {

namespace {

// Written only while the entry is not set (g_set is 0), read by the handlers once it is.
int g_folder = -1;
char g_name[64];
volatile std::sig_atomic_t g_set = 0;

}  // namespace

void RemoveIfKilled(int folder, const char* name) {
  g_set = 0;
  if (std::strlen(name) >= sizeof g_name) {
    return;
  }
  g_folder = folder;
  std::strcpy(g_name, name);
  g_set = 1;
}

void ForgetIfKilled() {
  g_set = 0;
}

void RemoveWhatAKillLeaves() {
  if (g_set) {
    g_set = 0;
    ::unlinkat(g_folder, g_name, 0);
  }
}

}  // namespace kvmaint
