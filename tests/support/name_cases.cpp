/*
 * Builds random backup and user files as lists of 30-byte name fields, and works out by plain
 * loops what a name comparison of the two should report. All randomness comes from the caller's
 * `next`, which the helpers pass along, so the draws decide the pair. The expected lists hold
 * record numbers from 1, which NameList turns back into names. UserFileOf, NamesOf and Lists
 * convert between these fields and the record types under test.
 */
#include "support/name_cases.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "data/records.h"

namespace kvmaint::testing {

namespace {

// The result points into `stored`, so it must not outlive that string. The explicit length 2 keeps
// the NUL in the set of padding characters. For NUL, blank, "ANN", blank, `first` is 2 and `last`
// is 4, which leaves 3 characters; a field of padding alone gives an empty view.
std::string_view Trimmed(const StoredName& stored) {
  const size_t first = stored.find_first_not_of(std::string_view(" \0", 2));
  if (first == std::string::npos) {
    return {};
  }
  const size_t last = stored.find_last_not_of(std::string_view(" \0", 2));
  return std::string_view(stored).substr(first, last - first + 1);
}

StoredName Stored(const std::function<size_t(size_t)>& next) {
  // Few names, so that files share and repeat them; "ann" and "ANN" are two names.
  static const char* const kNames[] = {"ANN", "BOB", "ann", "AN N", "BOB X", ""};
  const std::string name = kNames[next(std::size(kNames))];
  StoredName stored;
  // At most 2 leading characters and a name of at most 5 leave the field under 30, so the padding
  // loop below fills it exactly.
  for (size_t lead = next(3); lead > 0; --lead) {
    stored += next(2) == 0 ? ' ' : '\0';
  }
  stored += name;
  while (stored.size() < 30) {
    stored += next(2) == 0 ? ' ' : '\0';
  }
  return stored;
}

std::vector<StoredName> Names(const std::function<size_t(size_t)>& next) {
  std::vector<StoredName> names(next(7));
  for (StoredName& name : names) {
    name = Stored(next);
  }
  return names;
}

}  // namespace

NamePair MakeNamePair(const std::function<size_t(size_t)>& next) {
  NamePair pair;
  pair.backup = Names(next);
  if (next(4) == 0) {
    pair.users = Names(next);  // two files with nothing in common but chance
    return pair;
  }
  // The user file as the game and a deletion leave it beside its backup.
  pair.users = pair.backup;
  for (size_t changes = next(4); changes > 0; --changes) {
    std::vector<StoredName>& users = pair.users;
    switch (next(4)) {
      case 0:  // neighbours swapped
        if (users.size() >= 2) {
          // Drawn below size - 1, so that `at + 1` is still a record.
          const size_t at = next(users.size() - 1);
          std::swap(users[at], users[at + 1]);
        }
        break;
      case 1:  // a record deleted
        if (!users.empty()) {
          users.erase(users.begin() + static_cast<std::ptrdiff_t>(next(users.size())));
        }
        break;
      case 2:  // a player added
        // One more than the size, so that a record can also go in at the end.
        users.insert(users.begin() + static_cast<std::ptrdiff_t>(next(users.size() + 1)),
                     Stored(next));
        break;
      default:  // a record's name stored with other padding, or changed
        if (!users.empty()) {
          users[next(users.size())] = Stored(next);
        }
        break;
    }
  }
  return pair;
}

ExpectedNames BruteForce(const std::vector<StoredName>& names,
                         const std::vector<StoredName>& other) {
  ExpectedNames expected;
  std::vector<bool> listed(names.size(), false);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = Trimmed(names[i]);
    // A record without a name goes into neither list.
    if (name.empty()) {
      continue;
    }
    bool held = false;
    for (const StoredName& stored : other) {
      held = held || Trimmed(stored) == name;
    }
    // Tested before `listed`, so each record of a repeated name is reported. Names ANN, BOB, ANN
    // beside BOB alone give not_in_other {1, 3} and same_name {{1, 3}}.
    if (!held) {
      expected.not_in_other.push_back(static_cast<int>(i) + 1);
    }
    if (listed[i]) {
      continue;
    }
    std::vector<int> same{static_cast<int>(i) + 1};
    for (size_t j = i + 1; j < names.size(); ++j) {
      if (Trimmed(names[j]) == name) {
        same.push_back(static_cast<int>(j) + 1);
        listed[j] = true;
      }
    }
    if (same.size() > 1) {
      expected.same_name.push_back(same);
    }
  }
  return expected;
}

std::string NameList(const std::vector<StoredName>& names, const std::vector<int>& numbers) {
  std::string list;
  for (int n : numbers) {
    list += list.empty() ? "" : ", ";
    list += Trimmed(names[static_cast<size_t>(n - 1)]);
  }
  return list;
}

std::string UserFileOf(const std::vector<StoredName>& names) {
  std::string bytes;
  int16_t seed = 1;
  for (const StoredName& name : names) {
    UserRecord user;
    user.SetMonthlyWins(seed);
    user.SetLastPlayDate("12-21-2026");
    for (int day = 1; day <= kDays; ++day) {
      user.SetDailyScore(day, static_cast<int16_t>(seed * day));
    }
    // Copied raw to keep the padding as drawn; each name must hold at least 30 bytes.
    std::memcpy(user.bytes().data() + UserRecord::kFullName, name.data(), 30);
    bytes.append(reinterpret_cast<const char*>(user.bytes().data()), user.bytes().size());
    ++seed;
  }
  return bytes;
}

RecordNames NamesOf(const std::vector<StoredName>& stored) {
  RecordNames names;
  for (const StoredName& name : stored) {
    names.Add(reinterpret_cast<const uint8_t*>(name.data()));
  }
  return names;
}

std::vector<std::vector<int>> Lists(const RecordLists& lists) {
  std::vector<std::vector<int>> vectors;
  for (size_t i = 0; i < lists.size(); ++i) {
    vectors.emplace_back(lists[i].begin(), lists[i].end());
  }
  return vectors;
}

}  // namespace kvmaint::testing
