#include "data/name_comparison.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory_resource>
#include <unordered_map>
#include <vector>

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

// A name's 30 padded bytes, for a hash table: equal names have equal bytes.
struct PaddedHash {
  size_t operator()(const Padded* name) const {
    return std::hash<std::string_view>{}({name->data(), name->size()});
  }
};
struct PaddedEqual {
  bool operator()(const Padded* a, const Padded* b) const {
    return std::memcmp(a->data(), b->data(), a->size()) == 0;
  }
};

// How many records of each file hold a name, and where in same_name_in_first its records go
// when the first file holds it more than once.
struct Held {
  int by_first = 0;
  int by_second = 0;
  int group = -1;
};

}  // namespace

NameComparison CompareNames(const RecordNames& first, const RecordNames& second) {
  NameComparison names;
  // The table's nodes come from one growing buffer and go with it: a name costs no allocation
  // of its own.
  std::pmr::monotonic_buffer_resource nodes;
  std::pmr::unordered_map<const Padded*, Held, PaddedHash, PaddedEqual> held(&nodes);
  held.reserve(first.size());
  std::vector<Held*> first_held(first.size(), nullptr);  // by record, for the last pass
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
  for (int n = 1; n <= static_cast<int>(first.size()); ++n) {
    Held* counts = first_held[static_cast<size_t>(n - 1)];
    if (counts == nullptr) {
      continue;
    }
    if (counts->by_second == 0) {
      names.first_only.push_back(n);
    }
    if (counts->by_first > 1) {
      if (counts->group < 0) {
        counts->group = static_cast<int>(names.same_name_in_first.size());
        names.same_name_in_first.emplace_back().reserve(static_cast<size_t>(counts->by_first));
      }
      names.same_name_in_first[static_cast<size_t>(counts->group)].push_back(n);
    }
  }
  return names;
}

}  // namespace kvmaint
