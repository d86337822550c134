/*
 * Asks the file system which other processes hold a data file open, and words the answer for the
 * operator. WrittenByAnother reports back whether a writer exists, TellOtherWriter only warns, and
 * AwaitFormerFileWriters gives writers a limited time to leave. Each look is a snapshot: a process
 * may open the file right after it.
 */
#include "other_writers.h"

#include <chrono>
#include <thread>

#include "run/console_ops.h"

namespace kvmaint {

namespace {

using namespace other_writers_texts;

// How long the run waits after its switch for the game to let go of the former user file, and
// how often it asks meanwhile.
constexpr auto kWriterWait = std::chrono::seconds(5);
constexpr auto kWriterPoll = std::chrono::milliseconds(20);

// Pid 412 with command GAME gives "412 (GAME)"; without a command the number stands alone.
std::string Process(Console& console, const FileHolder& holder) {
  std::string text = std::to_string(holder.pid);
  if (!holder.command.empty()) {
    text += " (" + Shown(console, holder.command) + ")";
  }
  return text;
}

// "<file> Is Open For Writing By Process <pid> (<command>)" and the like, without its tail.
std::string WriterLine(Console& console, const std::string& file, const FileHolders& holders,
                       std::string_view head, std::string_view unnamed) {
  // A writer can be known to exist without being named; the unnamed wording covers that case.
  if (const FileHolder* writer = holders.FirstWriter()) {
    return file + std::string(head) + Process(console, *writer);
  }
  return file + std::string(unnamed);
}

}  // namespace

// A reader is told on request but does not make the result true. The loop goes on after a writer
// is found, so each file held for writing gets its line.
bool WrittenByAnother(Session& session, const std::vector<std::string>& files, bool tell_readers) {
  Console& console = session.console;
  bool written = false;
  for (const std::string& file : files) {
    const FileHolders holders = session.fs.FindHolders(file);
    if (holders.writer) {
      Tell(console, WriterLine(console, file, holders, kWriterHead, kUnnamedWriter) +
                        std::string(kStopTheGame));
      written = true;
    } else if (tell_readers && !holders.named.empty()) {
      Tell(console, file + std::string(kReaderHead) + Process(console, holders.named.front()) +
                        std::string(kReaderTail));
    }
  }
  return written;
}

void TellOtherWriter(Session& session, const std::string& file) {
  const FileHolders holders = session.fs.FindHolders(file);
  if (holders.writer) {
    Tell(session.console, WriterLine(session.console, file, holders, kWriterHead, kUnnamedWriter) +
                              std::string(kMayWriteBack));
  }
}

std::optional<std::string> AwaitFormerFileWriters(Session& session, const std::string& file) {
  const auto until = std::chrono::steady_clock::now() + kWriterWait;
  FileHolders holders = session.fs.FindHolders(file);
  // With no writer at the first look nothing is waited for. Otherwise 5 seconds at 20 ms a pause
  // allows at most 250 pauses, and the last look decides the result.
  while (holders.writer && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(kWriterPoll);
    holders = session.fs.FindHolders(file);
  }
  if (holders.writer) {
    return WriterLine(session.console, file, holders, kStillHead, kStillUnnamed) +
           std::string(kStillTail);
  }
  return std::nullopt;
}

}  // namespace kvmaint
