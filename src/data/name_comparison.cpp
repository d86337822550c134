#include "data/name_comparison.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory_resource>
#include <unordered_map>
#include <vector>

#include "data/data_file_state.h"
#include "data/text_rules.h"

namespace kvmaint {

RecordNames::Padded RecordNames::PaddedOf(const uint8_t* record) {
  const std::string_view trimmed =
      TrimBlanksAndNuls({reinterpret_cast<const char*>(record), std::tuple_size_v<Padded>});
  Padded name{};
  std::copy(trimmed.begin(), trimmed.end(), name.begin());
  return name;
}

std::string_view RecordNames::Add(const uint8_t* record) {
  const std::string_view trimmed =
      TrimBlanksAndNuls({reinterpret_cast<const char*>(record), std::tuple_size_v<Padded>});
  Padded& name = names_.emplace_back();
  std::copy(trimmed.begin(), trimmed.end(), name.begin());
  return {name.data(), trimmed.size()};
}

std::string_view RecordNames::Trimmed(int n) const {
  const Padded& name = padded(n);
  size_t length = name.size();
  while (length > 0 && name[length - 1] == '\0') {
    --length;
  }
  return {name.data(), length};
}

namespace {

using Padded = RecordNames::Padded;

// A name's 30 padded bytes, for a hash table: equal names have equal bytes. XXH3 hashes 30
// bytes in about a third of the instructions of std::hash, which counts in RESTORE and CHECK.
struct PaddedHash {
  size_t operator()(const Padded* name) const {
    return static_cast<size_t>(
        DigestOf({reinterpret_cast<const uint8_t*>(name->data()), name->size()}));
  }
};
struct PaddedEqual {
  bool operator()(const Padded* a, const Padded* b) const {
    return std::memcmp(a->data(), b->data(), a->size()) == 0;
  }
};

// How many records of each file hold a name, and, when the first file holds it more than once,
// where in same_name_in_first its next record goes.
struct Held {
  int by_first = 0;
  int by_second = 0;
  int next = -1;
};

}  // namespace

NameComparison CompareNames(const RecordNames& first, const RecordNames& second) {
  NameComparison names;
  // The table's nodes and buckets come from one buffer and go with it: a name costs no
  // allocation of its own. The buffer is made for the first file's names at once (a node of
  // 32 bytes and half a bucket of 8 each, with libstdc++), and grows only where that falls short.
  constexpr size_t kBytesPerName = 36;
  std::pmr::monotonic_buffer_resource nodes(std::max<size_t>(first.size(), 1) * kBytesPerName);
  std::pmr::unordered_map<const Padded*, Held, PaddedHash, PaddedEqual> held(&nodes);
  // Two names a bucket: half the buckets' memory, for a pointer to its counts kept with each
  // record of the first file, which spares the last pass a look into the table.
  held.max_load_factor(2.0F);
  held.reserve(first.size());
  std::vector<Held*> first_held(first.size(), nullptr);
  for (int n = 1; n <= static_cast<int>(first.size()); ++n) {
    if (!first.Empty(n)) {
      Held& counts = held[&first.padded(n)];
      ++counts.by_first;
      first_held[static_cast<size_t>(n - 1)] = &counts;
    }
  }
  for (int n = 1; n <= static_cast<int>(second.size()); ++n) {
    if (second.Empty(n)) {
      continue;
    }
    const auto found = held.find(&second.padded(n));
    if (found == held.end()) {
      names.second_only.push_back(n);
    } else {
      ++found->second.by_second;
    }
  }
  RecordLists& same = names.same_name_in_first;
  for (int n = 1; n <= static_cast<int>(first.size()); ++n) {
    if (first_held[static_cast<size_t>(n - 1)] == nullptr) {
      continue;
    }
    Held& counts = *first_held[static_cast<size_t>(n - 1)];
    if (counts.by_second == 0) {
      names.first_only.push_back(n);
    }
    if (counts.by_first > 1) {
      if (counts.next < 0) {  // the name's first record: its list goes after the others
        counts.next = static_cast<int>(same.Append(static_cast<size_t>(counts.by_first)));
      }
      same.Put(static_cast<size_t>(counts.next++), n);
    }
  }
  return names;
}

}  // namespace kvmaint
