#pragma once

#include <cstdint>
#include <ctime>

namespace kvmaint {

// The local time of `seconds` since 1970, as the system's time zone gives it; false when the
// system cannot tell it.
bool ToLocalTime(int64_t seconds, std::tm& local);

}  // namespace kvmaint
