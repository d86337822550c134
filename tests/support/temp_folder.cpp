/*
 * Gives a test a scratch folder that lives as long as its object, and reads and writes whole files
 * in it by name as raw bytes, throwing when one cannot be opened.
 */
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvmaint::testing {

TempFolder::TempFolder() : path_(MakeScratchFolder("kvmaint-test-")) {}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // With the error code passed, a file system error while removing is dropped instead of thrown
  // out of the destructor, which would end the test process.
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  // The bytes may reach the file only as it closes.
  out.close();
  // The stream keeps its failure state, so this one check covers a failed open, write or close.
  if (!out) {
    throw std::runtime_error("cannot write " + name);
  }
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + name);
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempFolder::Has(const std::string& name) const {
  std::error_code error;
  // The link itself is looked at, so one whose target is gone still counts as present.
  return std::filesystem::exists(std::filesystem::symlink_status(PathOf(name), error));
}

std::map<std::string, std::string> TempFolder::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    std::string name = entry.path().filename().string();
    // Links come first because is_regular_file follows them and would list the target's bytes.
    if (entry.is_symlink()) {
      files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      try {
        files[name] = Read(name);
      } catch (const std::runtime_error&) {
        // Held open without sharing, as Windows lets a process hold a file.
        files[name] = "<cannot be read>";
      }
    } else {
      files[name] = "<folder>";
    }
  }
  return files;
}

}  // namespace kvmaint::testing
