#pragma once

#include <string_view>

#include "platform/console.h"

namespace kvmaint {

// Writes the text without a line end.
void WriteText(Console& console, std::string_view text);
// Writes the text and CR LF.
void WriteLine(Console& console, std::string_view text = {});
// Waits for Y or N in either case; other keys are ignored silently. End of input answers no.
bool WaitForYesNo(Console& console);
// Waits for SPACE (true, go on) or ESC (false, abort). End of input answers ESC.
bool WaitForSpaceOrEscape(Console& console);
// An empty line, the prompt line, then WaitForYesNo.
bool Ask(Console& console, std::string_view prompt);
// An empty line, then the message.
void Tell(Console& console, std::string_view message);

}  // namespace kvmaint
