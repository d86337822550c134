#include "pages/extended_real.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace kvmaint {
namespace {

constexpr uint64_t kTwoTo63 = uint64_t{1} << 63;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(ExtendedReal, RoundsToTheNearestIntegerWithHalvesToEven) {
  const struct {
    double value;
    std::optional<uint64_t> integer;
  } cases[] = {
      {0, 0},
      {0.5, 0},
      {0.75, 1},
      {2.5, 2},
      {3.5, 4},
      {0x1p-70, 0},
      {0x1.8p-2, 0},
      {0x1p-64, 0},
      {0x1.0000000000001p-1, 1},
      {0x1p63, kTwoTo63},
      {0x1.fffffffffffffp63, 0xFFFFFFFFFFFFF800u},
      {0x1p64, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ExtendedReal::FromDouble(c.value).ToInteger(), c.integer);
  }
  EXPECT_EQ(ExtendedReal::FromInteger(UINT64_MAX).ToInteger(), UINT64_MAX);
}

// A product of 65 bits keeps 64: a dropped half goes to the even neighbour.
TEST(ExtendedReal, RoundsAProductToSixtyFourBitsWithHalvesToEven) {
  const struct {
    uint64_t a;
    uint64_t b;
    uint64_t scaled;  // the rounded product times 1/2 (times 1/4 for b = 5), which is exact
  } cases[] = {
      // 3 x (2^63 + 1) = 0x1'8000'0000'0000'0003: the kept bits end in 1, so up.
      {kTwoTo63 + 1, 3, 3 * (kTwoTo63 / 2) + 2},
      // 3 x (2^63 + 3) = 0x1'8000'0000'0000'0009: the kept bits end in 0, so down.
      {kTwoTo63 + 3, 3, 3 * (kTwoTo63 / 2) + 4},
      // 5 x (2^63 + 3) = 0x2'8000'0000'0000'000F: two bits dropped, more than a half, so up.
      {kTwoTo63 + 3, 5, 5 * (kTwoTo63 / 4) + 4},
      // 5 x (2^63 + 1) = 0x2'8000'0000'0000'0005: two bits dropped, less than a half, so down.
      {kTwoTo63 + 1, 5, 5 * (kTwoTo63 / 4) + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    const ExtendedReal product =
        ExtendedReal::FromInteger(c.a).Times(ExtendedReal::FromInteger(c.b));
    EXPECT_EQ(product.Times(ExtendedReal::FromDouble(c.b == 5 ? 0.25 : 0.5)).ToInteger(), c.scaled);
  }
}

TEST(ExtendedReal, RoundsToADoubleOnceEvenBelowTheNormalRange) {
  constexpr double kSmallest = std::numeric_limits<double>::denorm_min();
  const struct {
    double a;
    double b;
    double product;
  } cases[] = {
      {kSmallest, 0.25, 0},
      {kSmallest, 0.5, 0},  // half of the smallest: to the even neighbour, 0
      {kSmallest, 0.75, kSmallest},
      {kSmallest * 3, 0.5, kSmallest * 2},  // 1.5 of the smallest, to 2
      {kSmallest * 5, 0.5, kSmallest * 2},  // 2.5 of the smallest, to 2
      // 2.5 and a little of the smallest, rounded once: to 3. Rounded to 53 bits first, the
      // little would be lost and the half go to 2.
      {0x1.4000000000001p-1000, 0x1.fffffffffffffp-74, kSmallest * 3},
      // Just below the smallest normal double, rounded up to it.
      {0x0.fffffffffffffp-1022, 0x1.0000000000001p0, 0x1p-1022},
      {std::numeric_limits<double>::max(), 0x1.0000000000001p0, kInfinity},
      {0x1.ffffffffffffdp1023, 0x1.0000000000001p0, std::numeric_limits<double>::max()},
      {0x1p1000, 0x1p1000, kInfinity},
      {0, 0x1p1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    SCOPED_TRACE(c.b);
    EXPECT_EQ(ExtendedReal::FromDouble(c.a).Times(ExtendedReal::FromDouble(c.b)).ToDouble(),
              c.product);
  }
}

}  // namespace
}  // namespace kvmaint
