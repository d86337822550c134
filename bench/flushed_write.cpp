// Writes one 308-byte record at a byte offset of an existing file and flushes the file to the
// disk: the least that updating one player can cost, against which the benchmark sets the
// tool's record updates.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: flushed_write FILE OFFSET\n");
    return 2;
  }
  const off_t offset = std::strtoll(argv[2], nullptr, 10);
  std::array<char, 308> record;
  record.fill('R');
  int fd = ::open(argv[1], O_WRONLY | O_CLOEXEC);
  if (fd < 0 || ::pwrite(fd, record.data(), record.size(), offset) != 308 || ::fsync(fd) != 0 ||
      ::close(fd) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
