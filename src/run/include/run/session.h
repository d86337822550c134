#pragma once

#include <cstdint>

#include "data/records.h"
#include "pages/exchange_page.h"
#include "platform/console.h"
#include "platform/editor.h"
#include "platform/file_system.h"

namespace kvmaint {

// What one run shares between its steps: the platform, the record buffers and the page, which
// start as zero bytes and keep whatever was last read into them.
struct Session {
  FileSystem& fs;
  Console& console;
  Editor& editor;
  UserRecord current_user;
  ChampionRecord current_champions;
  TopTenEntry current_top_ten;
  ExchangePage page;
  uint8_t text_attribute = 0x07;
  // Whether this run holds the folder's lock (see LockGameFolder), and whether by the lock
  // file (kLockFile).
  bool holds_folder_lock = false;
  bool holds_lock_file = false;
  // The leftovers of interrupted runs have been named (see TellKeptLeftovers).
  bool leftovers_told = false;
};

}  // namespace kvmaint
