#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kvmaint {

// The names of a user-format file's records, as a scan copies them out of its blocks: 30 bytes
// a record, nothing else of it. Each is kept trimmed of blanks and NULs at both ends
// (TrimBlanksAndNuls), the way a lookup by name compares them, and zero-padded: a trimmed name
// never ends in a NUL, so two names are equal exactly when their 30 bytes are.
class RecordNames {
 public:
  void Reserve(size_t records) { names_.reserve(records); }
  // The name at the start of a user record (its first 30 bytes).
  void Add(const uint8_t* record);
  size_t size() const { return names_.size(); }
  // Record n's name (n from 1), trimmed.
  std::string_view Trimmed(int n) const;

  using Padded = std::array<char, 30>;
  const Padded& padded(int n) const { return names_[static_cast<size_t>(n - 1)]; }

 private:
  std::vector<Padded> names_;
};

// What one file's names are, beside another file's. Record numbers from 1, in order; a record
// with an empty name is in neither list, since no typed name finds it.
struct NamesBeside {
  // The records whose name the other file holds in no record: one entry a record, so a name
  // that two records hold is there twice.
  std::vector<int> not_in_other;
  // For each name more than one record holds, those records; in the order of their first.
  std::vector<std::vector<int>> same_name;
};

struct NameComparison {
  NamesBeside first;
  NamesBeside second;
};

// Compares the names of two files byte for byte, by trimmed name: CHECK's notes and RESTORE's
// summary both come from here, so that the two commands cannot disagree.
NameComparison CompareNames(const RecordNames& first, const RecordNames& second);

}  // namespace kvmaint
