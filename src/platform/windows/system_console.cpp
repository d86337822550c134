#include "platform/system_console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "platform/buffered_console.h"
#include "platform/failure.h"
#include "platform/fatal_cleanup.h"
#include "platform/key_decoder.h"
#include "windows_files.h"
#include "windows_text.h"

namespace kvmaint {

namespace {

// WriteConsoleW takes a limited amount at once on older systems.
constexpr size_t kConsoleChunk = 8 * 1024;

// Shared with the control handler, which the system runs on a thread of its own: set before
// the handler is installed, or atomic.
HANDLE g_input = INVALID_HANDLE_VALUE;   // standard input, when it is a console's keyboard
DWORD g_user_input_mode = 0;             // its mode when the run began
DWORD g_key_input_mode = 0;              // the same, taking keys one at a time without echo
HANDLE g_screen = INVALID_HANDLE_VALUE;  // the console screen whose colours the tool sets
WORD g_user_attributes = 0;              // its colours when the run began
std::atomic<bool> g_taken{false};        // the tool holds the console: its mode, its colours
std::atomic<bool> g_colors_set{false};   // the tool changed the screen's colours

void GiveTerminalBack() {
  if (!g_taken) {
    return;
  }
  if (g_input != INVALID_HANDLE_VALUE) {
    SetConsoleMode(g_input, g_user_input_mode);
  }
  if (g_colors_set && g_screen != INVALID_HANDLE_VALUE) {
    SetConsoleTextAttribute(g_screen, g_user_attributes);
  }
}

void TakeTerminalAgain(WORD attributes) {
  if (!g_taken) {
    return;
  }
  if (g_input != INVALID_HANDLE_VALUE) {
    SetConsoleMode(g_input, g_key_input_mode);
  }
  if (g_colors_set && g_screen != INVALID_HANDLE_VALUE) {
    SetConsoleTextAttribute(g_screen, attributes);
  }
}

// Ctrl+C, Ctrl+Break, the console's window closed, the user logging off: what a kill leaves
// goes and the console is given back, then the run ends. Ctrl+C and Ctrl+Break end it here with
// the status the system's own handling gives (STATUS_CONTROL_C_EXIT), which Wine's does not
// give; for the others the system ends the process once the handlers have returned.
BOOL WINAPI OnControl(DWORD event) {
  RemoveWhatAKillLeaves();
  GiveTerminalBack();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
  return FALSE;
}

// A crash (an access violation, say) and abort() end the run as well: what a kill leaves goes
// and the console is given back first, then the handling found before takes over (the C
// runtime's, the system's report).
LPTOP_LEVEL_EXCEPTION_FILTER g_filter_before = nullptr;
void (*g_abort_before)(int) = SIG_DFL;

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  RemoveWhatAKillLeaves();
  GiveTerminalBack();
  return g_filter_before != nullptr ? g_filter_before(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal_number) {
  RemoveWhatAKillLeaves();
  GiveTerminalBack();
  std::signal(signal_number, g_abort_before == SIG_ERR ? SIG_DFL : g_abort_before);
  std::raise(signal_number);
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// 0, or the errno of the write that failed.
int WriteAllBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto length = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), length, &written, nullptr)) {
      return ErrnoOf(GetLastError());
    }
    if (written == 0) {
      return EIO;  // a device that takes nothing and says no more
    }
    bytes.remove_prefix(written);
  }
  return 0;
}

int WriteAllWide(HANDLE handle, std::wstring_view text) {
  while (!text.empty()) {
    const auto length = static_cast<DWORD>(std::min(text.size(), kConsoleChunk));
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data(), length, &written, nullptr)) {
      return ErrnoOf(GetLastError());
    }
    if (written == 0) {
      return EIO;
    }
    text.remove_prefix(written);
  }
  return 0;
}

// Standard input as bytes, for a pipe or a file: one byte at a time, as the key waits take it.
class HandleSource : public ByteSource {
 public:
  explicit HandleSource(HANDLE handle) : handle_(handle) {}

  std::optional<char> Read() override {
    char byte;
    DWORD got = 0;
    // The end of a pipe (its writer gone) and the end of a file both end the input, as does
    // any other failure.
    if (!ReadFile(handle_, &byte, 1, &got, nullptr) || got != 1) {
      return std::nullopt;
    }
    return byte;
  }

  // Only a keyboard sends a key in several bytes; a stream's bytes are keys one by one.
  std::optional<char> ReadSoon() override { return Read(); }

 private:
  HANDLE handle_;
};

// A key of the console's keyboard as the key waits know it: its character in UTF-8, ESC and
// the character for one typed with Alt, NUL and the scan code for one without a character (a
// cursor or function key). Empty for a key that makes no key of its own (Shift, Ctrl, ...).
std::string KeyText(const KEY_EVENT_RECORD& key, std::wstring& surrogate) {
  const wchar_t unit = key.uChar.UnicodeChar;
  if (unit == 0) {
    switch (key.wVirtualKeyCode) {
      case VK_ESCAPE:
        return "\x1b";  // some consoles give ESC without its character
      case VK_SHIFT:
      case VK_CONTROL:
      case VK_MENU:
      case VK_CAPITAL:
      case VK_NUMLOCK:
      case VK_SCROLL:
      case VK_LWIN:
      case VK_RWIN:
      case VK_APPS:
        return {};
      default:
        return std::string(1, '\0') + static_cast<char>(key.wVirtualScanCode & 0xFF);
    }
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    surrogate.assign(1, unit);  // the character's second half comes with the next event
    return {};
  }
  std::wstring character = surrogate + unit;
  surrogate.clear();
  std::string text = Utf8Text(character);
  const DWORD state = key.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  // Alt with Ctrl is AltGr, which types characters of its own.
  if (alt && !ctrl) {
    text.insert(0, 1, '\x1b');
  }
  return text;
}

class SystemConsole : public BufferedConsole {
 public:
  SystemConsole()
      : input_handle_(GetStdHandle(STD_INPUT_HANDLE)),
        output_handle_(GetStdHandle(STD_OUTPUT_HANDLE)),
        error_handle_(GetStdHandle(STD_ERROR_HANDLE)),
        input_(input_handle_),
        keys_(input_, KeyInput::kStream),
        on_terminal_(IsConsole(output_handle_)),
        errors_on_terminal_(IsConsole(error_handle_)) {
    // The bytes the tool writes are the bytes that arrive: no LF becomes CR LF on the way, for
    // the C runtime's own streams either.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    if (IsConsole(input_handle_) && GetConsoleMode(input_handle_, &g_user_input_mode)) {
      g_input = input_handle_;
      // Keys as keys: a cursor key as one event, not as the ESC [ A of a terminal's input, whose
      // ESC alone would answer a wait. Ctrl+C stays the system's, as it was: it ends the run
      // through the control handler.
      g_key_input_mode =
          g_user_input_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                  ENABLE_VIRTUAL_TERMINAL_INPUT);
    }
    SetConsoleCtrlHandler(OnControl, TRUE);
    g_filter_before = SetUnhandledExceptionFilter(OnCrash);
    g_abort_before = std::signal(SIGABRT, OnAbort);
    BecomeLive();
  }

  ~SystemConsole() override { Finish(); }

  void Close() override {
    Flush();
    PutCutCharacter();
    EndTerminalUse();
    MarkClosed();
    ThrowIfFailed();
  }

  void TakeTerminal() override {
    if (!took_terminal_) {
      took_terminal_ = true;
      g_taken = true;
      TakeTerminalAgain(attributes_);
    }
  }

  std::optional<std::string> ReadKey() override {
    TakeTerminal();
    Flush();
    if (g_input == INVALID_HANDLE_VALUE) {
      return keys_.Next();
    }
    while (pending_keys_.empty()) {
      INPUT_RECORD record;
      DWORD got = 0;
      if (!ReadConsoleInputW(g_input, &record, 1, &got)) {
        return std::nullopt;
      }
      if (got != 1 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) {
        continue;  // the mouse, the window's size, focus, a key let go
      }
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      std::string text = KeyText(key, surrogate_);
      if (text.empty()) {
        continue;
      }
      // A key held down comes as one event with its count of repeats.
      for (WORD n = 0; n < std::max<WORD>(key.wRepeatCount, 1); ++n) {
        pending_keys_.push_back(text);
      }
    }
    std::string key = std::move(pending_keys_.front());
    pending_keys_.pop_front();
    return key;
  }

  void ClearScreen(uint8_t attribute) override {
    HANDLE screen = Screen();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
      return;
    }
    if (screen == output_handle_) {
      Flush();  // the text before goes on the screen before it is cleared
    }
    if (!g_colors_set) {
      g_user_attributes = info.wAttributes;
    }
    // The console has no blinking: bit 7 would brighten the background instead.
    attributes_ = static_cast<WORD>(attribute & 0x7F);
    g_colors_set = true;
    SetConsoleTextAttribute(screen, attributes_);
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    const COORD home = {0, 0};
    FillConsoleOutputCharacterW(screen, L' ', cells, home, &done);
    FillConsoleOutputAttribute(screen, attributes_, cells, home, &done);
    SetConsoleCursorPosition(screen, home);
  }

  void WriteError(std::string_view line) override {
    PutBuffered();
    const std::string text = std::string(line) + "\n";
    if (errors_on_terminal_) {
      WriteAllWide(error_handle_, WideText(text));
    } else {
      WriteAllBytes(error_handle_, text);
    }
  }

  void ReleaseTerminal() override {
    Flush();
    GiveTerminalBack();
    g_taken = false;
  }

  void ReclaimTerminal() override {
    if (took_terminal_) {
      g_taken = true;
      TakeTerminalAgain(attributes_);
    }
  }

  bool ShowsOnTerminal() override { return on_terminal_; }
  // The console takes text in UTF-16, which the tool writes from UTF-8, and the command line's
  // words come in UTF-8 as well: every character of code page 437 can be shown and typed.
  bool UsesUtf8() override { return true; }
  bool TypesCharacters() override { return true; }

  void Finish() override {
    if (finished_) {
      return;
    }
    finished_ = true;
    if (failure() == 0 && !closed()) {
      PutBuffered();  // first, so that the colours are given back after the last text
      PutCutCharacter();
    }
    EndTerminalUse();
    SetConsoleCtrlHandler(OnControl, FALSE);
    SetUnhandledExceptionFilter(g_filter_before);
    std::signal(SIGABRT, g_abort_before == SIG_ERR ? SIG_DFL : g_abort_before);
    if (own_screen_ != INVALID_HANDLE_VALUE) {
      g_screen = INVALID_HANDLE_VALUE;
      CloseHandle(own_screen_);
    }
    EndLive();
  }

 private:
  int PutToSystem(std::string_view bytes) override {
    if (!on_terminal_) {
      return WriteAllBytes(output_handle_, bytes);
    }
    // A console shows characters, not bytes: the UTF-8 text goes as UTF-16.
    cut_character_ += bytes;
    const size_t whole = WholeCharacters(cut_character_);
    const int error =
        WriteAllWide(output_handle_, WideText(std::string_view(cut_character_).substr(0, whole)));
    cut_character_.erase(0, whole);
    return error;
  }

  // The start of a character that the run's text never finished, shown as what it is.
  void PutCutCharacter() {
    if (failure() == 0 && !cut_character_.empty()) {
      const std::wstring rest = WideText(cut_character_);
      cut_character_.clear();
      if (int error = WriteAllWide(output_handle_, rest); error != 0) {
        Fail(error);
      }
    }
  }

  void EndTerminalUse() override {
    GiveTerminalBack();
    g_taken = false;
    g_colors_set = false;
  }

  // Standard output when it is a console, else the console of the process (CONOUT$), where
  // the operator reads while the text goes to a pipe or a file; INVALID_HANDLE_VALUE for none.
  HANDLE Screen() {
    if (!screen_looked_up_) {
      screen_looked_up_ = true;
      if (on_terminal_) {
        g_screen = output_handle_;
      } else {
        own_screen_ =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        g_screen = IsConsole(own_screen_) ? own_screen_ : INVALID_HANDLE_VALUE;
      }
    }
    return g_screen;
  }

  HANDLE input_handle_;
  HANDLE output_handle_;
  HANDLE error_handle_;
  HandleSource input_;
  KeyDecoder keys_;
  bool on_terminal_;
  bool errors_on_terminal_;
  std::string cut_character_;  // the first bytes of a character whose rest is still to come
  std::deque<std::string> pending_keys_;
  std::wstring surrogate_;  // the first half of a character typed in two events
  WORD attributes_ = 0x07;  // the colours the run set
  bool screen_looked_up_ = false;
  HANDLE own_screen_ = INVALID_HANDLE_VALUE;
  bool finished_ = false;
  bool took_terminal_ = false;  // the run has set the console's mode at least once
};

}  // namespace

std::unique_ptr<Console> MakeSystemConsole() {
  return std::make_unique<SystemConsole>();
}

}  // namespace kvmaint
