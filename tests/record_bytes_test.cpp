// The byte order of the game's files: every integer field little-endian, on any host.

#include "data/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kvmaint {
namespace {

TEST(RecordBytes, SixteenBitFieldsAreLittleEndianOnEveryHost) {
  const struct {
    int16_t value;
    // The field as it lies in the file, low byte first: 258 is 0x0102, so 0x02 comes before 0x01.
    std::array<uint8_t, 2> bytes;
  } cases[] = {
      {0x1234, {0x34, 0x12}}, {1, {0x01, 0x00}},     {-1, {0xFF, 0xFF}},  {-2, {0xFE, 0xFF}},
      {-32768, {0x00, 0x80}}, {32767, {0xFF, 0x7F}}, {258, {0x02, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    RecordBytes<5> record;
    // Offset 3 is odd and the field ends at the record's last byte; the three bytes before it must
    // stay zero.
    record.SetInt16At(3, c.value);
    EXPECT_EQ((std::vector<uint8_t>(record.bytes().begin(), record.bytes().end())),
              (std::vector<uint8_t>{0, 0, 0, c.bytes[0], c.bytes[1]}));
    RecordBytes<5> stored;
    // The bytes are placed by hand, not through SetInt16At, so that a mistake shared by writing
    // and reading cannot cancel out.
    stored.bytes()[1] = c.bytes[0];
    stored.bytes()[2] = c.bytes[1];
    EXPECT_EQ(stored.Int16At(1), c.value);
  }
}

TEST(RecordBytes, SixtyFourBitFieldsAreLittleEndianOnEveryHost) {
  const struct {
    int64_t value;
    // The low 16 bits of -2500 are 0xF63C, hence 0x3C, 0xF6, and the sign fills the other six
    // bytes with 0xFF.
    std::array<uint8_t, 8> bytes;
  } cases[] = {
      {0x0102030405060708, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {1500000, {0x60, 0xE3, 0x16, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {-2500, {0x3C, 0xF6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {INT64_MIN, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    RecordBytes<9> record;
    record.SetInt64At(1, c.value);
    for (size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(record.bytes()[1 + i], c.bytes[i]) << "byte " << i;
    }
    EXPECT_EQ(record.bytes()[0], 0);
    RecordBytes<8> stored;
    std::copy(c.bytes.begin(), c.bytes.end(), stored.bytes().begin());
    EXPECT_EQ(stored.Int64At(0), c.value);
  }
}

}  // namespace
}  // namespace kvmaint
