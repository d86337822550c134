/*
 * Reads record 1 again and compares it with the bytes shown earlier; on a mismatch the console
 * gets two messages.
 */
#include "page_import.h"

#include <string>

#include "import_texts.h"
#include "run/console_ops.h"

namespace kvmaint {

bool StillThere(Console& console, RecordFile& file, const StoredBytes& shown, size_t length) {
  if (StillAsShown(shown, LookAt(file, 1, length), length)) {
    return true;
  }
  Tell(console, file.name() + std::string(import_texts::kChangedSince));
  Tell(console, kUpdateAborted);
  return false;
}

}  // namespace kvmaint
