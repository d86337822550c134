#include "run/console_ops.h"

#include <ctime>
#include <optional>
#include <string>

#include "platform/local_time.h"

namespace kvmaint {

void WriteText(Console& console, std::string_view text) {
  console.Write(text);
}

void WriteLine(Console& console, std::string_view text) {
  console.Write(text);
  console.Write("\r\n");
}

TextView StoredTextView(Console& console) {
  if (!console.ShowsOnTerminal()) {
    return TextView::kAsStored;
  }
  return console.UsesUtf8() ? TextView::kCodePage437 : TextView::kAscii;
}

std::string Shown(Console& console, std::string_view stored) {
  return ShowStoredText(stored, StoredTextView(console));
}

void WriteStoredText(Console& console, std::string_view stored) {
  WriteText(console, Shown(console, stored));
}

void WriteStoredLine(Console& console, std::string_view stored) {
  WriteLine(console, Shown(console, stored));
}

std::string ShownEscaped(Console& console, std::string_view stored) {
  if (console.ShowsOnTerminal()) {
    return Shown(console, stored);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (char c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0F];
    } else {
      text += c;
    }
  }
  return text;
}

std::string_view ForCount(int64_t count, Noun word) {
  return count == 1 ? word.one : word.many;
}

std::string Counted(int64_t count, Noun noun) {
  return std::to_string(count) + " " + std::string(ForCount(count, noun));
}

std::string ShownName(Console& console, const TypedName& name) {
  if (!console.ShowsOnTerminal()) {
    return name.typed;
  }
  // Shown expects stored bytes, so the code page form comes first; the typed form stands in when
  // there is none.
  return Shown(console, name.in_code_page.value_or(name.typed));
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
  // The prompt may still be buffered here; the system console's ReadKey flushes it before waiting.
  return WaitForYesNo(console);
}

void Tell(Console& console, std::string_view message) {
  WriteLine(console);
  WriteLine(console, message);
}

OutputFailuresHeld::OutputFailuresHeld(Console& console) : console_(console) {
  console_.HoldOutputFailures();
}

OutputFailuresHeld::~OutputFailuresHeld() {
  if (!released_) {
    try {
      console_.ReleaseOutputFailures();
    } catch (...) {
      // The switch's own failure is on its way; standard output's stays kept in the console.
    }
  }
}

void OutputFailuresHeld::Release() {
  released_ = true;
  console_.ReleaseOutputFailures();
}

std::string LocalTimeText(int64_t seconds) {
  std::tm local{};
  char text[32];
  if (!ToLocalTime(seconds, local) ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
    return {};
  }
  return text;
}

}  // namespace kvmaint
