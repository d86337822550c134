#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "data/name_comparison.h"

namespace kvmaint::testing {

// Random pairs of small user files for the property that the name comparison, and the CHECK
// and RESTORE texts made from it, agree with a brute-force computation. Shared by the test and
// the fuzz target, which feed it different randomness.

// A stored name field as a record holds it: exactly 30 bytes.
using StoredName = std::string;

// A backup and a user file, as the names of their records.
struct NamePair {
  std::vector<StoredName> backup;
  std::vector<StoredName> users;
};

// Draws a pair: repeated names, names swapped between neighbours, records left out or added,
// empty names, blanks and NULs around names, lower-case letters. `next(n)` answers a number
// from 0 to n - 1.
NamePair MakeNamePair(const std::function<size_t(size_t)>& next);

// What the comparison must find for `names` beside `other`, computed name by name over every
// pair of records. Record numbers from 1.
struct ExpectedNames {
  std::vector<int> not_in_other;
  std::vector<std::vector<int>> same_name;
};
ExpectedNames BruteForce(const std::vector<StoredName>& names,
                         const std::vector<StoredName>& other);

// The trimmed names of these records, joined by ", " as the two commands list them (no list
// here is long enough to reach the screen limit).
std::string NameList(const std::vector<StoredName>& names, const std::vector<int>& numbers);

// The file's bytes: a record for each name, the rest of each record plausible values.
std::string UserFileOf(const std::vector<StoredName>& names);

// The names of these stored fields, as a scan of their records would keep them.
RecordNames NamesOf(const std::vector<StoredName>& stored);

// The comparison's lists of repeated names, as plain vectors to compare with the brute force.
std::vector<std::vector<int>> Lists(const RecordLists& lists);

}  // namespace kvmaint::testing
