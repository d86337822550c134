/*
 * Makes a new, empty directory under the system's temporary folder and returns its path, drawing
 * up to 100 random names before it gives up; nothing here removes the directory.
 */
#include <filesystem>
#include <random>
#include <stdexcept>

#include "support/temp_folder.h"

namespace kvmaint::testing {

std::string MakeScratchFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path();
  std::random_device random;
  constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 8; ++i) {
      // sizeof counts the closing NUL, so 37 - 1 = 36 keeps the index within 0 to 35.
      name += kLetters[random() % (sizeof kLetters - 1)];
    }
    std::error_code error;
    // False, with no error, where the name is taken: another is drawn.
    if (fs::create_directory(base / name, error)) {
      return (base / name).string();
    }
    if (error) {
      throw std::runtime_error("cannot make a folder in " + base.string() + ": " + error.message());
    }
  }
  throw std::runtime_error("no free folder name in " + base.string());
}

}  // namespace kvmaint::testing
