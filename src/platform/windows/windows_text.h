#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kvmaint {

// UTF-8 to UTF-16, for the system's wide calls. A byte that is not part of a whole UTF-8
// character becomes U+FFFD.
std::wstring WideText(std::string_view utf8);

// UTF-16 from the system to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf8Text(std::wstring_view wide);

// The system's reason for an error code, as one line without its closing full stop:
// "The system cannot find the file specified". A code the system has no text for is named
// by its number.
std::string SystemReason(DWORD error);

// The errno that the tool's own failure texts use for a system error code (EPIPE for a pipe
// whose reader has gone, ENOSPC for a full disk, ...); EIO for the rest.
int ErrnoFor(DWORD error);

}  // namespace kvmaint
