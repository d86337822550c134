/*
 * Breaks Unix seconds into local calendar fields; false means localtime_s refused the value.
 */
#include "platform/local_time.h"

namespace kvmaint {

bool ToLocalTime(int64_t seconds, std::tm& local) {
  const auto time = static_cast<std::time_t>(seconds);
  return ::localtime_s(&local, &time) == 0;
}

}  // namespace kvmaint
