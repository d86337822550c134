#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "data/data_files.h"
#include "data/record_file.h"
#include "data/text_rules.h"
#include "platform/failure.h"
#include "support/run.h"

namespace kvmaint {
namespace {

using testing::Bytes;
using testing::MakeUser;
using testing::MakeUsers;
using testing::NumberedPlayers;
using testing::TempFolder;

TEST(RecordFile, CountsWholeRecordsOnly) {
  TempFolder folder;
  auto fs = MakeRealFileSystem(folder.path());
  // The lengths stand on both sides of a record's edge: 0 and 307 bytes give no record, 308 gives
  // one, and 308 * 3 + 100 = 1024 gives three, the 100 bytes left over being ignored.
  for (size_t length : {size_t{0}, size_t{307}, size_t{308}, size_t{308 * 3 + 100}}) {
    SCOPED_TRACE(length);
    folder.Write("F", std::string(length, 'x'));
    RecordFile file(*fs, "F", kUserRecordLength);
    EXPECT_EQ(file.Count(), static_cast<int16_t>(length / 308));
  }
}

TEST(RecordFile, ShortReadKeepsTheRestOfTheBufferAndReadPastTheEndKeepsItAll) {
  TempFolder folder;
  folder.Write("F", std::string(308, 'a') + std::string(100, 'b'));
  auto fs = MakeRealFileSystem(folder.path());
  RecordFile file(*fs, "F", kUserRecordLength);
  UserRecord buffer;
  buffer.bytes().fill('z');
  // Record 2 starts at byte 308 of a 408-byte file, so 100 bytes are there to read and the other
  // 208 of the buffer keep their 'z'. Record 3 would start at byte 616, past the end, and changes
  // nothing.
  file.Read(2, buffer);
  std::string got(buffer.bytes().begin(), buffer.bytes().end());
  EXPECT_EQ(got, std::string(100, 'b') + std::string(208, 'z'));
  file.Read(3, buffer);
  EXPECT_EQ(std::string(buffer.bytes().begin(), buffer.bytes().end()), got);
}

TEST(RecordFile, WritePastTheEndGrowsTheFileWithZeroRecordsBetween) {
  TempFolder folder;
  auto fs = MakeRealFileSystem(folder.path());
  RecordFile file(*fs, "NEW", kUserRecordLength);  // a missing file is created empty
  EXPECT_EQ(folder.Read("NEW"), "");
  UserRecord user = MakeUser("JOHN SMITH");
  file.Write(1, user);
  // Record 2 is skipped on purpose: record 3 starts at byte 616, so the 308 bytes between must
  // read back as zeros.
  file.Write(3, user);
  file.Close();
  std::string one = Bytes(std::vector<UserRecord>{user});
  EXPECT_EQ(folder.Read("NEW"), one + std::string(308, '\0') + one);
}

TEST(RecordFile, MoreRecordsThanTheFormatCanNumberIsAFailure) {
  TempFolder folder;
  folder.Write("BIG", "");
  std::filesystem::resize_file(folder.PathOf("BIG"), 308 * 32768);
  auto fs = MakeRealFileSystem(folder.path());
  RecordFile file(*fs, "BIG", kUserRecordLength);
  EXPECT_THROW(file.Count(), Failure);
  folder.Write("BIG", "");
  std::filesystem::resize_file(folder.PathOf("BIG"), 308 * 32767 + 307);
  EXPECT_EQ(RecordFile(*fs, "BIG", kUserRecordLength).Count(), 32767);
}

TEST(RecordScanner, HandsOnTheSameRecordsAsSingleReadsAcrossBlocks) {
  TempFolder folder;
  // Two full blocks and five records more, so that the loop crosses two block edges and ends in a
  // block that is not full.
  const int count = static_cast<int>(RecordScanner::kBlockSize / 308) * 2 + 5;
  const std::vector<UserRecord> users = MakeUsers(NumberedPlayers(count));
  folder.Write("F", Bytes(users) + "partial");
  auto fs = MakeRealFileSystem(folder.path());
  RecordFile file(*fs, "F", kUserRecordLength);
  RecordScanner scanner(file);
  // The last turn asks for the record after the whole ones, where the file has the 7 bytes of
  // "partial". Both buffers start filled with 'q', so they are equal only if both ways of reading
  // leave the rest of the buffer alone.
  for (int n = 1; n <= count + 1; ++n) {
    UserRecord scanned;
    UserRecord single;
    scanned.bytes().fill('q');
    single.bytes().fill('q');
    scanner.Read(n, scanned);
    file.Read(n, single);
    ASSERT_EQ(scanned, single) << "record " << n;
  }
}

// Whole hands on every whole record where the block holds it, across blocks, and nothing for
// a partial last record or past the end.
TEST(RecordScanner, HandsOnWholeRecordsWhereTheyLie) {
  TempFolder folder;
  const int count = static_cast<int>(RecordScanner::kBlockSize / 308) * 2 + 5;
  const std::vector<UserRecord> users = MakeUsers(NumberedPlayers(count));
  folder.Write("F", Bytes(users) + "partial");
  auto fs = MakeRealFileSystem(folder.path());
  RecordFile file(*fs, "F", kUserRecordLength);
  RecordScanner scanner(file);
  for (int n = 1; n <= count; ++n) {
    const uint8_t* whole = scanner.Whole(n);
    ASSERT_NE(whole, nullptr) << "record " << n;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(whole), 308),
              Bytes(std::vector<UserRecord>{users[static_cast<size_t>(n - 1)]}))
        << "record " << n;
  }
  EXPECT_EQ(scanner.Whole(count + 1), nullptr);
  EXPECT_EQ(scanner.Whole(count + 2), nullptr);
}

// Record 4 is a plain JOHN SMITH: where record 2 does not match, the search goes on to it.
TEST(FindUserByName, MatchesTheTrimmedStoredNameExactlyAndTakesTheFirst) {
  struct Case {
    std::string stored;
    std::string key;
    int16_t expected;
  };
  // The stored name under test is record 2 of four. A 2 therefore means that it matched, even
  // though record 4 matches too, and a 4 means that it was passed over.
  const Case cases[] = {
      {"JOHN SMITH", "JOHN SMITH", 2},
      {"  JOHN SMITH", "JOHN SMITH", 2},
      {std::string("JOHN SMITH\0\0", 12), "JOHN SMITH", 2},
      {"John Smith", "JOHN SMITH", 4},  // stored names are not case-folded
      {"JOHN  SMITH", "JOHN SMITH", 4},
      {"JOHN SMITH", "john smith", 2},    // the key is
      {"\tJOHN SMITH", "JOHN SMITH", 4},  // tabs are not trimmed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored + " / " + c.key);
    TempFolder folder;
    folder.Write("F", Bytes(MakeUsers({"MARY JONES", c.stored, "PETER", "JOHN SMITH"})));
    auto fs = MakeRealFileSystem(folder.path());
    RecordFile file(*fs, "F", kUserRecordLength);
    UserRecord current;
    int16_t found = FindUserByName(file, c.key, current);
    EXPECT_EQ(found, c.expected);
  }
}

// A typed name is looked up as typed bytes, then in the code page, as the text came: a terminal's
// bytes (UTF-8 or not) or characters the system passed as such, which have no bytes as typed.
TEST(FindUserByTypedName, LooksUpTheFormsTheTypedTextHas) {
  const std::vector<std::string> stored = {
      "MARY JONES",
      "JOS\x90",       // JOSÉ in the code page
      "JOS\xC3\x89",   // the UTF-8 bytes of JOSÉ, stored as they are
      "\xE2\x82\xAC",  // the UTF-8 bytes of €, which the code page has no byte for
      "\x8ELSE",       // ÄLSE in the code page
      "ANNA",
  };
  struct Case {
    const char* typed;
    TypedText text;
    int16_t expected;
  };
  const Case cases[] = {
      {"JOSÉ", TypedText::kBytes, 3},
      {"JOSÉ", TypedText::kUtf8, 3},
      {"JOSÉ", TypedText::kCharacters, 2},
      {"€", TypedText::kBytes, 4},
      {"€", TypedText::kUtf8, 4},
      {"€", TypedText::kCharacters, 0},
      {"ÄLSE", TypedText::kBytes, 0},
      {"ÄLSE", TypedText::kUtf8, 5},
      {"ÄLSE", TypedText::kCharacters, 5},
      {"anna", TypedText::kCharacters, 6},
      {"ANNA €", TypedText::kCharacters, 0},
      {"JOS\x90", TypedText::kUtf8, 2},
  };
  TempFolder folder;
  const std::vector<UserRecord> users = MakeUsers(stored);
  folder.Write("F", Bytes(users));
  auto fs = MakeRealFileSystem(folder.path());
  RecordFile file(*fs, "F", kUserRecordLength);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + std::to_string(static_cast<int>(c.text)));
    UserRecord current = MakeUser("BEFORE");
    const int16_t found = FindUserByTypedName(file, MakeTypedName(c.typed, c.text), current);
    EXPECT_EQ(found, c.expected);
    // The record found, or the last one, as every lookup that finds nothing leaves it.
    const size_t left = found == 0 ? users.size() - 1 : static_cast<size_t>(found - 1);
    EXPECT_EQ(current, users[left]);
  }
}

TEST(FindUserByName, LeavesTheLastRecordOrTheOldBufferWhenNothingMatches) {
  TempFolder folder;
  auto fs = MakeRealFileSystem(folder.path());
  UserRecord current = MakeUser("BEFORE");
  folder.Write("EMPTY", "");
  RecordFile empty(*fs, "EMPTY", kUserRecordLength);
  EXPECT_EQ(FindUserByName(empty, "X", current), 0);
  // An empty file gives the search nothing to read, so the caller's record stays as it was. In the
  // next search both records are read and the buffer ends up holding the second, so a caller must
  // check for 0 before using it.
  EXPECT_EQ(current, MakeUser("BEFORE"));

  std::vector<UserRecord> users = MakeUsers({"A", "B"});
  folder.Write("F", Bytes(users));
  RecordFile file(*fs, "F", kUserRecordLength);
  EXPECT_EQ(FindUserByName(file, "X", current), 0);
  EXPECT_EQ(current, users[1]);
  // The empty name finds the first blank record.
  UserRecord blank;
  folder.Write("G", Bytes(std::vector<UserRecord>{users[0], blank, blank}));
  RecordFile with_blank(*fs, "G", kUserRecordLength);
  EXPECT_EQ(FindUserByName(with_blank, "", current), 2);
}

TEST(FileExists, IsTrueOnlyForARegularFileFollowingLinks) {
  TempFolder folder;
  folder.Write("PLAIN", "x");
  std::filesystem::create_directory(folder.PathOf("DIR"));
  std::filesystem::create_symlink("PLAIN", folder.PathOf("LINK"));
  std::filesystem::create_symlink("MISSING", folder.PathOf("DANGLING"));
  std::filesystem::permissions(folder.PathOf("PLAIN"), std::filesystem::perms(0444));
  auto fs = MakeRealFileSystem(folder.path());
  EXPECT_TRUE(FileExists(*fs, "PLAIN"));
  EXPECT_TRUE(FileExists(*fs, "LINK"));
  EXPECT_FALSE(FileExists(*fs, "DIR"));
  EXPECT_FALSE(FileExists(*fs, "DANGLING"));
  EXPECT_FALSE(FileExists(*fs, "NOTHING"));
}

}  // namespace
}  // namespace kvmaint
