#include "data/name_comparison.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "data/text_rules.h"

namespace kvmaint {

void RecordNames::Add(const uint8_t* record) {
  const std::string_view trimmed =
      TrimBlanksAndNuls({reinterpret_cast<const char*>(record), std::tuple_size_v<Padded>});
  Padded& name = names_.emplace_back();
  std::copy(trimmed.begin(), trimmed.end(), name.begin());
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

int Order(const RecordNames::Padded& a, const RecordNames::Padded& b) {
  return std::memcmp(a.data(), b.data(), a.size());
}

// The record numbers of a file sorted by name; records of one name stay in record order.
std::vector<int> SortedByName(const RecordNames& names) {
  std::vector<int> sorted(names.size());
  std::iota(sorted.begin(), sorted.end(), 1);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&names](int a, int b) { return Order(names.padded(a), names.padded(b)) < 0; });
  return sorted;
}

// One file's names beside the other's, both sorted by name: a walk through the two in step.
NamesBeside Beside(const RecordNames& names, const std::vector<int>& sorted,
                   const RecordNames& other, const std::vector<int>& other_sorted) {
  static const RecordNames::Padded kEmpty{};
  NamesBeside beside;
  auto other_at = other_sorted.begin();
  for (auto at = sorted.begin(); at != sorted.end();) {
    const RecordNames::Padded& name = names.padded(*at);
    const auto end =
        std::find_if(at, sorted.end(), [&](int n) { return Order(names.padded(n), name) != 0; });
    other_at = std::find_if(other_at, other_sorted.end(),
                            [&](int n) { return Order(other.padded(n), name) >= 0; });
    if (Order(name, kEmpty) != 0) {
      const bool held = other_at != other_sorted.end() && Order(other.padded(*other_at), name) == 0;
      if (!held) {
        beside.not_in_other.insert(beside.not_in_other.end(), at, end);
      }
      if (end - at > 1) {
        beside.same_name.emplace_back(at, end);
      }
    }
    at = end;
  }
  std::sort(beside.not_in_other.begin(), beside.not_in_other.end());
  std::sort(
      beside.same_name.begin(), beside.same_name.end(),
      [](const std::vector<int>& a, const std::vector<int>& b) { return a.front() < b.front(); });
  return beside;
}

}  // namespace

NameComparison CompareNames(const RecordNames& first, const RecordNames& second) {
  const std::vector<int> first_sorted = SortedByName(first);
  const std::vector<int> second_sorted = SortedByName(second);
  return {Beside(first, first_sorted, second, second_sorted),
          Beside(second, second_sorted, first, first_sorted)};
}

}  // namespace kvmaint
