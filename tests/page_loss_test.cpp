// The scanner CHECK reads many records with answers exactly what the rule for one field does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "data/data_files.h"
#include "pages/page_fields.h"

namespace kvmaint {
namespace {

size_t RecordSize(PageKind kind) {
  size_t size = 0;
  for (const FieldSpec& field : PageFields(kind)) {
    size = std::max(size, field.offset + 30);
  }
  return size;
}

PageLoss ByTheRule(PageKind kind, const std::vector<uint8_t>& record) {
  PageLoss loss;
  for (const FieldSpec& field : PageFields(kind)) {
    loss |= LossOnPage(field, record);
  }
  return loss;
}

void SetBits(std::vector<uint8_t>& record, size_t offset, int value) {
  const auto bits = static_cast<uint16_t>(value);
  record[offset] = static_cast<uint8_t>(bits & 0xFF);
  record[offset + 1] = static_cast<uint8_t>(bits >> 8);
}

TEST(PageLossScannerTest, AgreesWithTheRuleForEveryFieldAndValue) {
  const int kValues[] = {0,    1,     9,     10,    99,     100,   -1,     -9,
                         -10,  -99,   -100,  999,   9999,   -9999, -10000, 2047,
                         2048, -2048, -2049, 32767, -32768, 12345, -12345};
  std::mt19937 random(7);
  for (PageKind kind : {PageKind::kUser, PageKind::kChampion, PageKind::kTopTen}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PageLossScanner scanner(kind);  // one for all records: what it learns must hold after
    const std::vector<uint8_t> plain(RecordSize(kind), 0);
    EXPECT_FALSE(scanner.Of(plain));
    for (const FieldSpec& field : PageFields(kind)) {
      SCOPED_TRACE(field.label);
      for (int value : kValues) {
        std::vector<uint8_t> record = plain;
        SetBits(record, field.offset, value);
        // Now and then a neighbour off the usual values too, so that blocks of four fail.
        if (random() % 3 == 0 && field.offset + 4 <= record.size()) {
          SetBits(record, field.offset + 2, static_cast<int>(random() % 65536));
        }
        const PageLoss expected = ByTheRule(kind, record);
        const PageLoss scanned = scanner.Of(record);
        EXPECT_EQ(scanned.cut, expected.cut) << value;
        EXPECT_EQ(scanned.line_breaks, expected.line_breaks) << value;
      }
    }
    std::vector<uint8_t> noise(plain.size());
    for (int n = 0; n < 200; ++n) {
      for (uint8_t& byte : noise) {
        byte = static_cast<uint8_t>(random() % 4 == 0 ? random() : random() % 3);
      }
      const PageLoss expected = ByTheRule(kind, noise);
      const PageLoss scanned = scanner.Of(noise);
      EXPECT_EQ(scanned.cut, expected.cut);
      EXPECT_EQ(scanned.line_breaks, expected.line_breaks);
    }
  }
}

// The scanner takes the values shown whole to be one run around 0 and finds its ends by
// halving; every 16-bit value of every type and width a page has shows whether that holds.
TEST(PageLossScannerTest, AgreesWithTheRuleOnEverySixteenBitValue) {
  for (PageKind kind : {PageKind::kUser, PageKind::kChampion}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PageLossScanner scanner(kind);
    std::vector<std::pair<FieldType, int>> seen;
    for (const FieldSpec& field : PageFields(kind)) {
      const std::pair<FieldType, int> type_and_width{field.type, field.place.width};
      if (field.type == FieldType::kName || field.type == FieldType::kDate ||
          field.type == FieldType::kScore ||
          std::find(seen.begin(), seen.end(), type_and_width) != seen.end()) {
        continue;
      }
      seen.push_back(type_and_width);
      SCOPED_TRACE(field.label);
      std::vector<uint8_t> record(RecordSize(kind), 0);
      int disagreements = 0;
      for (int value = INT16_MIN; value <= INT16_MAX; ++value) {
        SetBits(record, field.offset, value);
        if (scanner.Of(record).cut != LossOnPage(field, record).cut && ++disagreements <= 3) {
          ADD_FAILURE() << "value " << value;
        }
      }
    }
    EXPECT_GE(seen.size(), 2u);
  }
}

TEST(PageLossScannerTest, LeavesOutFieldsPastTheStoredBytes) {
  std::vector<uint8_t> list(RecordSize(PageKind::kTopTen), 0);
  const FieldSpec& last = PageFields(PageKind::kTopTen).back();
  list[last.offset + 7] = 0x40;  // a score far wider than its field
  EXPECT_TRUE(PageLossScanner(PageKind::kTopTen).Of(list).cut);
  EXPECT_FALSE(PageLossScanner(PageKind::kTopTen, last.offset).Of(list));
}

}  // namespace
}  // namespace kvmaint
