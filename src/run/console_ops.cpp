#include "run/console_ops.h"

#include <optional>
#include <string>

namespace kvmaint {

void WriteText(Console& console, std::string_view text) {
  console.Write(text);
}

void WriteLine(Console& console, std::string_view text) {
  console.Write(text);
  console.Write("\r\n");
}

bool WaitForYesNo(Console& console) {
  for (;;) {
    std::optional<std::string> key = console.ReadKey();
    if (!key) {
      return false;  // nobody left to answer: the safe answer
    }
    if (*key == "Y" || *key == "y") {
      return true;
    }
    if (*key == "N" || *key == "n") {
      return false;
    }
  }
}

bool WaitForSpaceOrEscape(Console& console) {
  for (;;) {
    std::optional<std::string> key = console.ReadKey();
    if (!key || *key == "\x1b") {
      return false;
    }
    if (*key == " ") {
      return true;
    }
  }
}

bool Ask(Console& console, std::string_view prompt) {
  WriteLine(console);
  WriteLine(console, prompt);
  return WaitForYesNo(console);
}

void Tell(Console& console, std::string_view message) {
  WriteLine(console);
  WriteLine(console, message);
}

}  // namespace kvmaint
