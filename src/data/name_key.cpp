/*
 * Turns a stored name into its fixed-size comparison key.
 */
#include "data/name_key.h"

#include <algorithm>

#include "data/text_rules.h"

namespace kvmaint {

NameKey KeyOf(std::string_view stored) {
  // Cut before trimming, so that blanks ending the 30-byte field go too.
  const std::string_view trimmed = TrimBlanksAndNuls(stored.substr(0, 30));
  NameKey key;
  std::copy(trimmed.begin(), trimmed.end(), key.bytes.begin());
  key.bytes[31] = static_cast<char>(trimmed.size());
  return key;
}

}  // namespace kvmaint
