// Makes a backup and a user file of a few records from the input (repeated names, neighbours
// swapped, blanks and NULs around names, lower case) and holds the name comparison, and
// RESTORE's summary made from it, against a brute-force computation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "data/data_files.h"
#include "data/name_comparison.h"
#include "fuzz_support.h"
#include "support/name_cases.h"

namespace kvmaint::fuzzing {

namespace {

using testing::Lists;
using testing::NamesOf;
using testing::StoredName;

// The input as the source of every choice; past its end every choice is 0.
class Choices {
 public:
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Next(size_t n) { return at_ < size_ ? data_[at_++] % n : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The summary line of RESTORE that begins with `head`.
std::string LineOf(const std::string& out, std::string_view head) {
  const size_t at = out.find(std::string("\n") + std::string(head));
  if (at == std::string::npos) {
    return "(none)";
  }
  const size_t from = at + 1 + head.size();
  return out.substr(from, out.find("\r\n", from) - from);
}

std::string OrNobody(const std::string& list) {
  return list.empty() ? "Nobody" : list;
}

}  // namespace

}  // namespace kvmaint::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kvmaint;
  using namespace kvmaint::fuzzing;
  Choices choices(data, size);
  const testing::NamePair pair =
      testing::MakeNamePair([&choices](size_t n) { return choices.Next(n); });
  const testing::ExpectedNames back = testing::BruteForce(pair.backup, pair.users);
  const testing::ExpectedNames gone = testing::BruteForce(pair.users, pair.backup);

  const NameComparison found = CompareNames(NamesOf(pair.backup), NamesOf(pair.users));
  Require(found.first_only == back.not_in_other,
          "the backup's records whose name the user file lacks are those a brute force finds");
  Require(found.second_only == gone.not_in_other,
          "the user file's records whose name the backup lacks are those a brute force finds");
  Require(Lists(found.same_name_in_first) == back.same_name,
          "the backup's records of one name are those a brute force finds");

  MemoryFileSystem fs;
  fs.Put(kBackupFile, testing::UserFileOf(pair.backup));
  fs.Put(kUserFile, testing::UserFileOf(pair.users));
  const std::string out = RunSession(fs, "N", [](Session& session) { RestoreBackup(session, ""); });
  Require(LineOf(out, "Back In KARVELON.DAT After The Restore: ") ==
              OrNobody(testing::NameList(pair.backup, back.not_in_other)),
          "RESTORE names the players of the backup the user file lacks");
  Require(LineOf(out, "No Longer In KARVELON.DAT After The Restore: ") ==
              OrNobody(testing::NameList(pair.users, gone.not_in_other)),
          "RESTORE names the players of the user file the backup lacks");
  return 0;
}
