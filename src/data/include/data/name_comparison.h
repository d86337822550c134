#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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
  // The name at the start of a user record (its first 30 bytes); answers it trimmed.
  std::string_view Add(const uint8_t* record);
  size_t size() const { return names_.size(); }
  // Record n's name (n from 1), trimmed.
  std::string_view Trimmed(int n) const;
  // Whether record n's name is empty: no trimmed name begins with a NUL.
  bool Empty(int n) const { return padded(n)[0] == '\0'; }

  using Padded = std::array<char, 30>;
  const Padded& padded(int n) const { return names_[static_cast<size_t>(n - 1)]; }
  // The name at the start of a user record as Add keeps it.
  static Padded PaddedOf(const uint8_t* record);

 private:
  std::vector<Padded> names_;
};

// Lists of record numbers, kept one after another in one vector.
class RecordLists {
 public:
  size_t size() const { return starts_.size(); }
  std::span<const int> operator[](size_t i) const {
    const size_t end = i + 1 < starts_.size() ? starts_[i + 1] : records_.size();
    return std::span<const int>(records_).subspan(starts_[i], end - starts_[i]);
  }

  // Makes room for a new list of `length` numbers; answers the place of its first, for Put.
  size_t Append(size_t length) {
    starts_.push_back(records_.size());
    records_.resize(records_.size() + length);
    return starts_.back();
  }
  void Put(size_t place, int number) { records_[place] = number; }

 private:
  std::vector<int> records_;
  std::vector<size_t> starts_;
};

// What two files' names tell of each other. Record numbers from 1, in order; a record with an
// empty name is in no list, since no typed name finds it.
struct NameComparison {
  // The records of each file whose name the other file holds in no record: one entry a record,
  // so a name that two records hold is there twice.
  std::vector<int> first_only;
  std::vector<int> second_only;
  // For each name more than one record of the first file holds, those records; in the order
  // of their first.
  RecordLists same_name_in_first;
};

// Compares the names of two files byte for byte, by trimmed name, through a hash table of the
// first file's names that counts the records of each file holding them: CHECK's notes and
// RESTORE's summary both come from here, so that the two commands cannot disagree.
NameComparison CompareNames(const RecordNames& first, const RecordNames& second);

}  // namespace kvmaint
