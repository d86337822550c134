#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/code_page.h"
#include "data/record_file.h"
#include "platform/console.h"

namespace kvmaint {

// Writes the text without a line end.
void WriteText(Console& console, std::string_view text);
// Writes the text and CR LF.
void WriteLine(Console& console, std::string_view text = {});

// Text from a data file (a name, a date, a page's text) reaches the screen only as the screen can
// show it: on a terminal its control bytes and code page bytes become glyphs or '?'; to a pipe or
// a file it goes byte for byte.
TextView StoredTextView(Console& console);
std::string Shown(Console& console, std::string_view stored);
void WriteStoredText(Console& console, std::string_view stored);
void WriteStoredLine(Console& console, std::string_view stored);
// A stored text in a report of many lines (CHECK's, RESTORE's summary): on a terminal as stored
// text is shown; to a pipe or a file with its control bytes and backslashes as \xNN, so that no
// stored line end can break a line of the report.
std::string ShownEscaped(Console& console, std::string_view stored);
// A word as a count takes it: `one` for exactly 1, `many` for 0 and for more.
struct Noun {
  std::string_view one;
  std::string_view many;
};
std::string_view ForCount(int64_t count, Noun word);
// The count, a blank and its word: "1 Record", "0 Records", "2 Records".
std::string Counted(int64_t count, Noun noun);
// A typed name said back: to a pipe or a file as typed; on a terminal the name looked up, shown as
// stored text is.
std::string ShownName(Console& console, const TypedName& name);
// Waits for Y or N in either case; other keys are ignored silently. End of input answers no.
bool WaitForYesNo(Console& console);
// Waits for SPACE (true, go on) or ESC (false, abort). End of input answers ESC.
bool WaitForSpaceOrEscape(Console& console);
// An empty line, the prompt line, then WaitForYesNo.
bool Ask(Console& console, std::string_view prompt);
// A time (seconds since 1970) as the console shows it, "2026-12-23 20:51:03" in the local time
// zone; empty when it cannot be told.
std::string LocalTimeText(int64_t seconds);
// An empty line, then the message.
void Tell(Console& console, std::string_view message);

// For a switch of files, which must reach its last step: a failure of standard output found
// meanwhile waits, and Release throws it after the last step. A switch that fails itself ends
// the hold with its own failure, the one reported.
class OutputFailuresHeld {
 public:
  explicit OutputFailuresHeld(Console& console);
  ~OutputFailuresHeld();
  OutputFailuresHeld(const OutputFailuresHeld&) = delete;
  OutputFailuresHeld& operator=(const OutputFailuresHeld&) = delete;
  void Release();

 private:
  Console& console_;
  bool released_ = false;
};

}  // namespace kvmaint
