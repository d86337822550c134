// Feeds arbitrary bytes to the import as EXPORT.TXT: the page reader with its page recognition,
// then the import routine of the kind found, over a folder held in memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/commands.h"
#include "data/data_files.h"
#include "data/text_rules.h"
#include "fuzz_support.h"
#include "pages/field_text.h"
#include "pages/page_reader.h"
#include "support/fake_console.h"

namespace kvmaint::fuzzing {

namespace {

// The end of every refusal and of every import answered N.
constexpr std::string_view kAbortedLine = "Nothing Changed.\r\n";
constexpr std::string_view kUpdated = "Record Has Been Updated.";

struct ByteRange {
  size_t offset;
  size_t length;
};

// Bytes of a record that no page line carries.
constexpr ByteRange kUserBytesOffPage[] = {{30, 2}, {102, 2}, {104, 2}, {168, 2}, {242, 2}};
constexpr ByteRange kChampionBytesOffPage[] = {{0, 2}, {66, 2}, {130, 30}, {1090, 2}, {1154, 10}};

// A stored champion record without a zero byte, so that kept bytes can be told from zeroed ones.
std::string StoredChampions() {
  std::string bytes(kChampionRecordLength, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(1 + i % 251);
  }
  return bytes;
}

void FillFolder(MemoryFileSystem& fs, std::string_view page_file) {
  fs.Put(kChampionFile, StoredChampions());
  fs.Put(kExchangeFile, page_file);
}

std::string DataFileOf(PageKind kind) {
  switch (kind) {
    case PageKind::kUser:
      return kUserFile;
    case PageKind::kChampion:
      return kChampionFile;
    case PageKind::kTopTen:
      return kTopTenFile;
  }
  return {};
}

bool SameBytes(std::string_view a, std::string_view b, std::span<const ByteRange> ranges) {
  for (const ByteRange& range : ranges) {
    if (a.substr(range.offset, range.length) != b.substr(range.offset, range.length)) {
      return false;
    }
  }
  return true;
}

std::string PageFile(const ExchangePage& page, int lines) {
  std::string bytes;
  for (int n = 1; n <= lines; ++n) {
    bytes.append(page.Line(n));
    bytes += "\r\n";
  }
  return bytes;
}

// A page line never holds a line end or a Ctrl-Z, so the page written out reads back as itself.
void CheckPageReadsBackAsItself(const ExchangePage& page, PageKind kind) {
  const int lines = PageLines(kind);
  ExchangePage again;
  std::unique_ptr<File> file = MakeMemoryFile(PageFile(page, lines));
  PageRead read_again = ReadExchangePage(*file, again, kExchangeFile);
  Require(read_again.kind == kind, "a page written out is recognised as the same kind");
  for (int n = 1; n <= lines; ++n) {
    Require(again.Line(n) == page.Line(n), "a page written out reads back line for line");
  }
}

void CheckDeclinedChangesNothing(std::string_view input) {
  MemoryFileSystem fs;
  FillFolder(fs, input);
  const auto before = fs.Contents();
  std::string out = RunSession(fs, "N", [](Session& session) { ImportExchangeFile(session, {}); });
  Require(fs.Contents() == before, "an import answered N changes no file");
  Require(out.ends_with(kAbortedLine), "an import answered N says nothing changed");
}

// The page exported from `data` and imported again, answered Y: the data file it then holds.
std::string ExportAndImport(PageKind kind, const std::string& data) {
  MemoryFileSystem fs;
  fs.Put(DataFileOf(kind), data);
  RunSession(fs, "", [&](Session& session) {
    switch (kind) {
      case PageKind::kUser: {
        Require(data.size() == kUserRecordLength, "an import into one record keeps one record");
        UserRecord user;
        std::copy(data.begin(), data.end(), user.bytes().begin());
        ExportUser(session, TrimBlanksAndNuls(user.FullName()));
        return;
      }
      case PageKind::kChampion:
        ExportChampions(session, {});
        return;
      case PageKind::kTopTen:
        ExportTopTen(session, {});
        return;
    }
  });
  std::string out = RunSession(fs, "Y", [](Session& session) { ImportExchangeFile(session, {}); });
  Require(out.find(kUpdated) != std::string::npos, "an exported page imports");
  return fs.Contents().at(DataFileOf(kind));
}

void CheckAcceptedPage(std::string_view input, PageKind kind) {
  MemoryFileSystem fs;
  FillFolder(fs, input);
  auto before = fs.Contents();
  std::string out = RunSession(fs, "Y", [](Session& session) { ImportExchangeFile(session, {}); });
  auto after = fs.Contents();
  if (out.find(kUpdated) == std::string::npos) {
    Require(after == before, "a refused page changes no file");
    Require(out.ends_with(kAbortedLine), "a refused page says nothing changed");
    return;
  }
  const std::string data_file = DataFileOf(kind);
  std::string stored = after.at(data_file);
  after.erase(data_file);
  before.erase(data_file);
  Require(after == before, "an import changes only its own data file");

  switch (kind) {
    case PageKind::kUser: {
      Require(stored.size() % kUserRecordLength == 0 && !stored.empty(),
              "a user import into a new file ends it with the record");
      const size_t last = stored.size() - kUserRecordLength;
      Require(stored.find_first_not_of('\0') >= last, "records before the written one are zero");
      stored.erase(0, last);
      Require(SameBytes(stored, std::string(kUserRecordLength, '\0'), kUserBytesOffPage),
              "a user import writes zero where the page carries nothing");
      break;
    }
    case PageKind::kChampion:
      Require(stored.size() == kChampionRecordLength, "the champion record is rewritten whole");
      Require(SameBytes(stored, StoredChampions(), kChampionBytesOffPage),
              "a champion import keeps the bytes the page does not show");
      break;
    case PageKind::kTopTen:
      Require(stored.size() == kTopTenEntryLength * kTopTenRanks, "all ten ranks are written");
      break;
  }

  // A field left as exported keeps its stored bytes, so a round trip changes nothing.
  const std::string once = ExportAndImport(kind, stored);
  Require(once == stored, "an unedited round trip changes nothing");
}

}  // namespace

}  // namespace kvmaint::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kvmaint;
  using namespace kvmaint::fuzzing;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  ExchangePage page;
  std::unique_ptr<File> file = MakeMemoryFile(input);
  PageRead read = ReadExchangePage(*file, page, kExchangeFile);
  if (!read.kind) {
    Require(read.refusal.ends_with(", Aborting."), "a page not read is told as refused");
    return 0;
  }
  CheckPageReadsBackAsItself(page, *read.kind);
  CheckDeclinedChangesNothing(input);
  CheckAcceptedPage(input, *read.kind);
  return 0;
}
