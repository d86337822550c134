// The least I/O each command needs, in one process, for the benchmark to set the tool against:
//
//   reference read FILE...                  reads the files whole
//   reference list FILE LISTING             reads FILE whole, writing LISTING's bytes to standard
//                                           output (a pipe the benchmark drains) as it goes
//   reference update FILE OFFSET [READ...]  reads the READ files whole, then writes one 308-byte
//                                           record at OFFSET of FILE and flushes it
//   reference page FILE BYTES               reads FILE whole, writes a page of BYTES bytes to a
//                                           new file, flushes it and renames it to EXPORT.TXT
//   reference copy FROM TO                  copies FROM to a new TO, flushes it, renames it into
//                                           place and flushes the folder
//   reference exchange A B                  reads A and B whole, exchanges their names and
//                                           flushes the folder
//   reference edit COMMAND PAGE FILE OFFSET runs the editor as the tool does (/bin/sh -c), then
//                                           writes and flushes one record
//   reference editor PAGE                   the scripted editor: overtypes the first digit of the
//                                           MONTHLY WINS field with another one
//   reference drop FILE...                  drops the files from the page cache
//
// Each but `list` and `editor` prints "reference done" when it succeeded, so that the benchmark
// checks it as it checks the tool's own success texts; a listing is checked byte for byte.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr size_t kBlock = 64 * 1024;

[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

void ReadWhole(const char* name, std::vector<char>* keep = nullptr) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail(name);
  }
  std::array<char, kBlock> block;
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0) {
      Fail(name);
    }
    if (got == 0) {
      break;
    }
    if (keep != nullptr) {
      keep->insert(keep->end(), block.data(), block.data() + got);
    }
  }
  ::close(fd);
}

void WriteAll(int fd, const char* bytes, size_t length, const char* name) {
  while (length > 0) {
    const ssize_t put = ::write(fd, bytes, length);
    if (put <= 0) {
      Fail(name);
    }
    bytes += put;
    length -= static_cast<size_t>(put);
  }
}

void FlushedRecord(const char* name, off_t offset) {
  std::array<char, 308> record;
  record.fill('R');
  const int fd = ::open(name, O_WRONLY | O_CLOEXEC);
  if (fd < 0 || ::pwrite(fd, record.data(), record.size(), offset) != 308 || ::fdatasync(fd) != 0 ||
      ::close(fd) != 0) {
    Fail(name);
  }
}

void SyncFolder() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0 || ::close(fd) != 0) {
    Fail(".");
  }
}

void Editor(const char* page) {
  std::vector<char> bytes;
  ReadWhole(page, &bytes);
  const std::string text(bytes.begin(), bytes.end());
  const size_t field = text.find("MONTHLY WINS");
  const size_t digit = field == std::string::npos ? field : text.find('[', field);
  if (digit == std::string::npos) {
    std::fprintf(stderr, "reference editor: no MONTHLY WINS field in %s\n", page);
    std::exit(1);
  }
  const char other = text[digit + 1] == '1' ? '2' : '1';
  const int fd = ::open(page, O_WRONLY | O_CLOEXEC);
  if (fd < 0 || ::pwrite(fd, &other, 1, static_cast<off_t>(digit + 1)) != 1 || ::close(fd) != 0) {
    Fail(page);
  }
}

void RunEditor(const char* command, const char* page) {
  const std::string script = std::string(command) + " \"$@\"";
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), command, page, nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    Fail("/bin/sh");
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "reference edit: the editor failed\n");
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "";
  if (mode == "read" && argc >= 3) {
    for (int i = 2; i < argc; ++i) {
      ReadWhole(argv[i]);
    }
  } else if (mode == "list" && argc == 4) {
    // The listing's bytes are made beforehand and mapped, not read: the command reads only the
    // user file. They go out as the file is read, each block's share of them, in pieces of the
    // tool's own output buffer (64 KB).
    const int listing_fd = ::open(argv[3], O_RDONLY | O_CLOEXEC);
    struct stat listing_st {};
    if (listing_fd < 0 || ::fstat(listing_fd, &listing_st) != 0 || listing_st.st_size == 0) {
      Fail(argv[3]);
    }
    void* mapped = ::mmap(nullptr, static_cast<size_t>(listing_st.st_size), PROT_READ,
                          MAP_PRIVATE | MAP_POPULATE, listing_fd, 0);
    if (mapped == MAP_FAILED) {
      Fail(argv[3]);
    }
    const std::string_view listing(static_cast<const char*>(mapped),
                                   static_cast<size_t>(listing_st.st_size));
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      Fail(argv[2]);
    }
    const size_t blocks =
        std::max<size_t>(1, (static_cast<size_t>(st.st_size) + kBlock - 1) / kBlock);
    const size_t share = (listing.size() + blocks - 1) / blocks;
    std::array<char, kBlock> block;
    size_t due = 0;
    size_t sent = 0;
    ssize_t got;
    while ((got = ::read(fd, block.data(), block.size())) > 0) {
      due = std::min(due + share, listing.size());
      while (due - sent >= kBlock) {
        WriteAll(1, listing.data() + sent, kBlock, "standard output");
        sent += kBlock;
      }
    }
    if (got < 0) {
      Fail(argv[2]);
    }
    ::close(fd);
    WriteAll(1, listing.data() + sent, listing.size() - sent, "standard output");
  } else if (mode == "update" && argc >= 4) {
    for (int i = 4; i < argc; ++i) {
      ReadWhole(argv[i]);
    }
    FlushedRecord(argv[2], std::strtoll(argv[3], nullptr, 10));
  } else if (mode == "page" && argc == 4) {
    ReadWhole(argv[2]);
    const std::vector<char> page(std::strtoul(argv[3], nullptr, 10), 'P');
    const int fd = ::open("EXPORT.TXT.new", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      Fail("EXPORT.TXT.new");
    }
    WriteAll(fd, page.data(), page.size(), "EXPORT.TXT.new");
    if (::fdatasync(fd) != 0 || ::close(fd) != 0 || ::rename("EXPORT.TXT.new", "EXPORT.TXT") != 0) {
      Fail("EXPORT.TXT");
    }
  } else if (mode == "copy" && argc == 4) {
    const std::string temporary = std::string(argv[3]) + ".new";
    const int from = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    const int to = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (from < 0 || to < 0) {
      Fail("copy");
    }
    std::vector<char> block(256 * 1024);
    ssize_t got;
    while ((got = ::read(from, block.data(), block.size())) > 0) {
      WriteAll(to, block.data(), static_cast<size_t>(got), temporary.c_str());
    }
    if (got < 0 || ::fsync(to) != 0 || ::close(to) != 0 || ::close(from) != 0 ||
        ::rename(temporary.c_str(), argv[3]) != 0) {
      Fail(argv[3]);
    }
    SyncFolder();
  } else if (mode == "exchange" && argc == 4) {
    ReadWhole(argv[2]);
    ReadWhole(argv[3]);
    if (::renameat2(AT_FDCWD, argv[2], AT_FDCWD, argv[3], RENAME_EXCHANGE) != 0) {
      Fail("exchange");
    }
    SyncFolder();
  } else if (mode == "edit" && argc == 6) {
    RunEditor(argv[2], argv[3]);
    FlushedRecord(argv[4], std::strtoll(argv[5], nullptr, 10));
  } else if (mode == "editor" && argc == 3) {
    Editor(argv[2]);
    return 0;  // says nothing: it stands for the operator's editor
  } else if (mode == "drop" && argc >= 3) {
    for (int i = 2; i < argc; ++i) {
      const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::fdatasync(fd) != 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
        Fail(argv[i]);
      }
      ::close(fd);
    }
  } else {
    std::fprintf(stderr, "usage: see the head of bench/reference.cpp\n");
    return 2;
  }
  if (mode != "list") {  // the listing is checked by its bytes
    std::printf("reference done\n");
  }
  return 0;
}
