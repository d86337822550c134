#pragma once

#include <string>
#include <string_view>

namespace kvmaint {

// One word for a program's command line, read back as this word by the rules every program's
// start-up code applies (CommandLineToArgvW's): quoted, each backslash doubled where it comes
// before a quote or the closing quote, a quote after a backslash.
std::wstring QuotedWord(std::wstring_view word);

// Notepad, as the editor where neither %VISUAL% nor %EDITOR% names one: the quoted path of the
// notepad.exe in the system's folder.
std::wstring DefaultEditor();

// `<value> "<path>"`: the editor's value as the operator wrote it (a program, or a program and
// its own arguments), then the page's path as one word. No shell reads it.
std::wstring EditorCommandLine(const std::wstring& value, std::wstring_view path);

}  // namespace kvmaint
