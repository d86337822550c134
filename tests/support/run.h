#pragma once

#include <cstdint>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/records.h"
#include "platform/editor.h"
#include "support/faulty_file_system.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {

// A user id, for the runs as another user (POSIX systems only).
using UserId = uint32_t;

struct RunResult {
  int status = -1;
  std::string out;         // standard output
  std::string err;         // standard error
  std::string transcript;  // both, in order (in-process runs only)
  // In-process runs only: each counted file operation ("open KARVELON.DAT", ...), and whether
  // the one chosen to fail came.
  std::vector<std::string> operations;
  bool failure_injected = false;
};

// Runs the tool in this process on the folder, keys from `keys`, through a FaultyFileSystem;
// EDIT's editor is `editor`, or one that fails.
RunResult RunInProcess(const TempFolder& folder, const std::vector<std::string>& arguments,
                       const std::string& keys = {}, FaultyFileSystem::Options options = {},
                       int* operations = nullptr, Editor* editor = nullptr);

// Whether the real file system exchanges two names in one step (FileSystem::Exchange), as
// Linux does and Windows does not: a case of that step has nothing to test where it cannot.
bool RealFileSystemExchanges();

// Whether the real file system can watch a file for writers (FileSystem::WatchForWriters), as
// Linux's leases do and Windows cannot: without a watch, a switch of files reads the former
// file once more after it.
bool RealFileSystemWatchesWriters();

// Whether this process can make a symbolic link in a scratch folder (std::filesystem cannot on
// Windows with mingw-w64's library).
bool SymbolicLinksCanBeMade();

// Whether the system has the locale, so that a test can run the tool in it.
bool LocaleInstalled(const char* name);

// Runs the real binary in the folder with `input` on standard input (a pipe); as the user and
// group `user` when given (the test must run as root for that, and ask WhyUserCannotRunIn
// first). A process that has itself become another user runs the same copy as `user` would.
RunResult RunBinary(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& input = {},
                    const std::map<std::string, std::string>& environment = {},
                    std::optional<UserId> user = std::nullopt);

// Where RunBinaryTo sends the binary's standard output, and how SIGPIPE starts.
struct OutputTarget {
  enum class Kind {
    kPipe,        // a pipe the test reads, as RunBinary
    kFile,        // `file`, created or emptied
    kClosedPipe,  // a pipe whose reader has gone before the binary starts
  };
  Kind kind = Kind::kPipe;
  std::string file;
  bool pipe_signal_ignored = false;  // as a parent that ran `trap '' PIPE` leaves it
};
RunResult RunBinaryTo(const OutputTarget& output, const std::string& folder,
                      const std::vector<std::string>& arguments, const std::string& input = {},
                      const std::map<std::string, std::string>& environment = {});

// The user and group that RunBinary can drop to, for the tests of what rights stop.
inline constexpr UserId kUnprivilegedUser = 65534;

// Why `user` could not run the tool in `folder`, or empty when it can: the build folder may lie
// in a folder only root may enter, so another user runs a copy of the tool in a folder of its
// own, made here once. A test skips with the reason; call this after making the folder and
// before any child drops to `user`.
std::string WhyUserCannotRunIn(const std::string& folder, UserId user = kUnprivilegedUser);

// The words that start the tool: its binary, behind the emulator that a cross build runs the
// tests through (none in a native build). For execvp.
std::vector<std::string> ToolCommand();
// The same for a shell script: the emulator's words, to stand unquoted before the binary.
std::string ToolEmulator();

// The command line that a refusal or CHECK shows for a run of the tool with these arguments
// that holds the folder: "kvmaint" and the arguments. Under user-mode emulation the system shows
// the emulator's command line for that process instead (its program, its options, the tool's
// path), which the tool shows as it shows any holder's, cut to 60 characters.
std::string HolderCommand(const std::vector<std::string>& arguments);

// The start of the command line the tool shows for this test process, or a fork of it, as a
// holder of a file: "kvmaint_tests"; under user-mode emulation, the emulator's program.
std::string OwnCommandStart();

// For a forked child about to exec the tool: SIGPIPE back at its default and no signal
// blocked, as a shell would start it (the test process itself ignores SIGPIPE). False when
// that could not be done.
bool RestoreDefaultSignals();

// The bytes the tool writes for these console lines (CR LF line ends).
std::string Lines(const std::vector<std::string>& lines);

// A command line split at blanks into the program's arguments.
std::vector<std::string> Words(const std::string& line);

// An export's console lines with its notes before the last two, after a blank line; as they
// are when there are no notes.
std::vector<std::string> WithNotes(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& notes);

// The run ended with status 0, nothing on standard error, and the banner then these lines.
void ExpectRun(const RunResult& result, const std::vector<std::string>& lines);

// The two banner lines every run begins with.
std::string Banner();

// The text padded with blanks to `width`; a longer text fails the test.
std::string Padded(std::string text, size_t width);

// A player record with plausible values, varied by `seed`.
UserRecord MakeUser(const std::string& name, int seed = 1);
// A record for each name, made by MakeUser with the seeds 1, 2, ...
std::vector<UserRecord> MakeUsers(const std::vector<std::string>& names);
// A user file of those records, as its bytes.
std::string Players(const std::vector<std::string>& names);
// "PLAYER 1", "PLAYER 2", ... up to "PLAYER <count>".
std::vector<std::string> NumberedPlayers(int count);

}  // namespace kvmaint::testing
