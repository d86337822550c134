// Preloaded into the tool by the tests to stand for a network folder without a lock service:
// flock fails on every file, as it does there.
#include <cerrno>

extern "C" int flock(int /*fd*/, int /*operation*/) {
  errno = ENOLCK;
  return -1;
}
