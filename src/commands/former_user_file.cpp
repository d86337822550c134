#include "former_user_file.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "data/text_rules.h"
#include "other_writers.h"
#include "platform/file_names.h"
#include "run/console_ops.h"
#include "stored_data.h"

namespace kvmaint {

namespace {

// Copies the first `length` bytes of `source`, or as many as it still holds, into the empty
// `target` through a fixed buffer.
void CopyStart(File& source, File& target, int64_t length) {
  std::vector<uint8_t> buffer(kCopyBlock);
  for (int64_t at = 0; at < length;) {
    const auto want = static_cast<size_t>(std::min<int64_t>(length - at, kCopyBlock));
    const size_t got = source.ReadAt(at, buffer.data(), want);
    if (got == 0) {
      return;  // the file is shorter now than when it was measured
    }
    target.WriteAt(at, buffer.data(), got);
    at += static_cast<int64_t>(got);
  }
}

constexpr size_t kShownRecords = 18;  // a screen's worth, the rest counted

// "Record #<n> <name>, ..." for the records of the file, as many as a line shows.
std::string RecordList(Session& session, const std::string& file, const std::vector<int>& numbers) {
  using namespace other_writers_texts;
  std::string list;
  for (size_t i = 0; i < numbers.size() && i < kShownRecords; ++i) {
    const StoredBytes name = LookAt(session.fs, file, kUserRecordLength, numbers[i], 30);
    // Appended piece by piece: GCC 12 at -O3 takes "text" + string for an overlapping copy.
    if (i != 0) {
      list += ", ";
    }
    list += kRecordHead;
    list += std::to_string(numbers[i]);
    const std::string_view trimmed = TrimBlanksAndNuls(name.bytes);
    if (!trimmed.empty()) {
      list += ' ';
      list += Shown(session.console, trimmed);
    }
  }
  if (numbers.size() > kShownRecords) {
    list += kAndMore;
    list += std::to_string(numbers.size() - kShownRecords);
    list += kMore;
  }
  return list;
}

}  // namespace

std::vector<std::string> LateWrites(Session& session, const std::string& backup_file,
                                    const RecordDigests& copied, bool watched,
                                    std::string_view way_back) {
  using namespace other_writers_texts;
  std::vector<std::string> lines;
  // A process that looked the name up before the switch may open the file only now.
  if (watched && !session.fs.FindHolders(backup_file).writer) {
    return lines;
  }
  if (std::optional<std::string> still = AwaitFormerFileWriters(session, backup_file)) {
    lines.push_back(*still);
  }
  // By content only: where the file system has no hard links, the former user file is a copy.
  const RecordDigests now = ReadRecordDigests(session.fs, backup_file, kUserRecordLength);
  if (now.size == copied.size && now.records == copied.records && lines.empty()) {
    return lines;
  }
  const std::vector<int> changed = ChangedRecords(copied, now);
  if (!changed.empty()) {
    lines.push_back(std::string(kWrittenHead) + backup_file + std::string(kWrittenAfter) +
                    RecordList(session, backup_file, changed));
  }
  if (now.size < copied.size) {
    lines.push_back(std::string(kWrittenHead) + backup_file + std::string(kShortened));
  }
  if (!changed.empty() || now.size < copied.size) {
    lines.push_back(std::string(kOnlyIn) + backup_file + std::string(kOnlyInTail));
  }
  lines.emplace_back(way_back);
  return lines;
}

Outcome TellLateWrites(Session& session, const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i + 1 < lines.size()) {
      Tell(session.console, lines[i]);
    } else {
      WriteLine(session.console, lines[i]);
    }
  }
  return lines.empty() ? Outcome::kDone : Outcome::kRefused;
}

void KeepFormerUserFile(FileSystem& fs, const std::string& user_file, std::string& former_file) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string name = TemporaryName(kBackupInWaitingExtension);
    const FileSystem::LinkResult linked = fs.Link(user_file, name);
    if (linked == FileSystem::LinkResult::kLinked) {
      former_file = name;
      return;
    }
    if (linked == FileSystem::LinkResult::kRefused) {
      break;
    }
  }
  std::unique_ptr<File> source = fs.Open(user_file, OpenMode::kReadOnly);
  TemporaryFile copy = CreateTemporaryFile(fs, kBackupInWaitingExtension, kBackupFile);
  former_file = copy.name;
  CopyStart(*source, *copy.file, source->Size());
  copy.file->CopyOwnership(source->Info());
  copy.file->Sync();
  copy.file->Close();
  source->Close();
}

void RemoveQuietly(FileSystem& fs, const std::string& name) {
  if (name.empty()) {
    return;
  }
  try {
    fs.Remove(name);
  } catch (...) {
    // Already failing or refusing; the first reason is the one to report.
  }
}

}  // namespace kvmaint
