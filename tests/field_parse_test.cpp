#include "pages/field_parse.h"
#include "pages/field_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace kvmaint {
namespace {

using namespace std::string_literals;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FieldParse, ReadsTheNumberAtTheStartOfTheText) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"7", 7},
      {"   7", 7},
      {"\t\n 7", 7},
      {"+4", 4},
      {"-3", -3},
      {"- 3", 0},
      {"+-3", 0},
      {"\r7", 0},
      {"\0"s
       "7",
       0},
      {"1.5", 1.5},
      {".5", 0.5},
      {"-.5", -0.5},
      {".", 0},
      {"1E3", 1000},
      {"1e+3", 1000},
      {"1D3", 1000},
      {"1d3", 1000},
      {"25E-1", 2.5},
      {"1E", 1},
      {"1E+", 1},
      {"1E5E3", 100000},
      {"12]", 12},
      {"12 ]", 12},
      {"1,500", 1},
      // 12 times the double nearest 0.1 lies exactly halfway between two doubles; the even one
      // is the neighbour above the double nearest 1.2.
      {"1.2.3", 0x1.3333333333334p+0},
      {"JOHN", 0},
      {"", 0},
      {"      ", 0},
      // An exponent outside -308..308 is dropped: the value is the mantissa itself.
      {"1E999", 1},
      {"1E309", 1},
      {"5E-324", 5},
      {"1E99999999999999999999999999", 1},
      {"1E308", 1e308},
      {"9E308", kInfinity},
      {"-9E308", -kInfinity},
      // The first 18 digits count, leading zeros too; later ones before the point stand for
      // zeros, later ones after it are dropped.
      {"00000000000000000005", 0},
      {"1234567890123456789", 1234567890123456780.0},
      {"12345678901234567890.5", 12345678901234567800.0},
      {"1234567890123456789E-1", 123456789012345678.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
}

// Expected values come from an independent model with exact rationals. In each case the result
// differs from the correctly rounded decimal value, and where noted also from scaling in plain
// double precision, so only the 64-bit significand and the nearest-double powers give it.
TEST(FieldParse, ScalesWithTheNearestDoublesOfThePowersOfTen) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"1E-7", 0x1.ad7f29abcaf49p-24},    // decimal ...48, double scaling ...4a
      {"15E40", 0x1.b8cf752a726dbp+136},  // decimal ...da, double scaling ...dc
      {"11E-244", 0x1.e0b1ca4f714afp-808},
      {"0.12345678901234567890", 0x1.f9add3746f65fp-4},
      {"1E-308", 0x0.730d67819e8d2p-1022},  // below the normal range, rounded once
      {"179769313486231565E291", std::numeric_limits<double>::max()},
      {"179769313486231566E291", kInfinity},
      {"-179769313486231566E291", -kInfinity},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
}

TEST(FieldParse, RoundsToSixteenBitsWithHalvesToEven) {
  const struct {
    double value;
    std::optional<int16_t> rounded;
  } cases[] = {
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {0.5, 0},
      {-0.5, 0},
      {-1.5, -2},
      {32767.4, 32767},
      {32767.5, std::nullopt},
      {40000, std::nullopt},
      {-32768.5, -32768},
      {-32768.6, std::nullopt},
      {kInfinity, std::nullopt},
      {-kInfinity, std::nullopt},
      {kNaN, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoundToInt16(c.value), c.rounded);
  }
}

TEST(FieldParse, RoundsScoresToTenThousandthsWithA64BitSignificand) {
  const struct {
    double value;
    std::optional<int64_t> rounded;
  } cases[] = {
      // The product lies about 2.4e-17 above one half; in double precision it is the half itself
      // and would round to 0.
      {0.00005, 1},
      {12.34567, 123457},
      {-12.34567, -123457},
      {0.03125, 312},  // exactly 312.5
      {0.09375, 938},  // exactly 937.5
      {0, 0},
      {922337203685477.5, 9223372036854775000},
      {-922337203685477.5, -9223372036854775000},
      {922337203685477.625, std::nullopt},
      {-922337203685477.625, std::nullopt},
      {1e300, std::nullopt},
      {kInfinity, std::nullopt},
      {-kInfinity, std::nullopt},
      {kNaN, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoundToScore(c.value), c.rounded);
  }
}

// An exported score, read back from its page text, must give the stored score again.
TEST(FieldParse, ReadsScoreTextBackToTheSameScore) {
  const int64_t scores[] = {
      1, -1, 5, -2500, 12345, 1500000, 99999999999999, 999999999999999, -999999999999999};
  for (const int64_t score : scores) {
    SCOPED_TRACE(score);
    EXPECT_EQ(RoundToScore(ParseNumber(FormatScore(score))), score);
  }
}

TEST(FieldParse, ReadsAFlagAsTrueOnlyForT) {
  const struct {
    std::string text;
    int16_t flag;
  } cases[] = {
      {"T", -1}, {"t", -1}, {"F", 0}, {"Y", 0}, {"1", 0}, {" ", 0}, {"", 0}, {"TT", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFlag(c.text), c.flag);
  }
}

}  // namespace
}  // namespace kvmaint
