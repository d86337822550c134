#include "pages/field_parse.h"
#include "pages/field_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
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

// A 64-bit significand, not more and not less: each text reads differently when its products are
// rounded to 53 bits (double) or to 113 bits (a quadruple long double), as the comments give.
// The expected values come from the same independent model as above.
TEST(FieldParse, ScalesWithSixtyFourBitsNeitherFewerNorMore) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"3246373192041035E-303", 0x1.fa30d97ac1b45p-956},  // 53 bits ...47, 113 bits ...44
      {"40956E-26", 0x1.ef20ae3d45862p-72},               // 53 bits ...61, 113 bits ...63
      {"70402349220127738E51", 0x1.4e4150bd5d89ap+225},   // 53 bits ...98, 113 bits ...99
      {"3962E244", 0x1.6aa89b1b4b50ap+822},               // 53 bits ...07, 113 bits ...09
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
}

// The reading is done in integer arithmetic so that every target reads alike; where the build
// has the x87's 64-bit-significand long double, it must agree with that for any text.
#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
#define KVMAINT_X87_LONG_DOUBLE 1

// The scaling with the powers' nearest doubles, in the x87's long double.
double X87Scaled(uint64_t mantissa, int exponent) {
  constexpr int kPowerExponents[] = {256, 128, 64, 32, 16, 8, 4, 2, 1};
  constexpr double kPowersOfTen[] = {1e256, 1e128, 1e64, 1e32, 1e16, 1e8, 1e4, 1e2, 1e1};
  constexpr double kPowersOfTenth[] = {1e-256, 1e-128, 1e-64, 1e-32, 1e-16, 1e-8, 1e-4, 1e-2, 1e-1};
  if (exponent < -308 || exponent > 308) {
    exponent = 0;
  }
  auto value = static_cast<long double>(mantissa);
  const int magnitude = exponent < 0 ? -exponent : exponent;
  for (size_t k = 0; k < std::size(kPowerExponents); ++k) {
    if ((magnitude & kPowerExponents[k]) != 0) {
      value *= static_cast<long double>(exponent < 0 ? kPowersOfTenth[k] : kPowersOfTen[k]);
    }
  }
  return value >= 0x1.fffffffffffff8p+1023L ? kInfinity : static_cast<double>(value);
}

std::optional<int64_t> X87Score(double value) {
  const long double rounded = std::nearbyint(static_cast<long double>(value) * 10000.0L);
  if (!std::isfinite(value) || rounded < -0x1p63L || rounded >= 0x1p63L) {
    return std::nullopt;
  }
  return static_cast<int64_t>(rounded);
}

#endif

TEST(FieldParse, ReadsRandomNumbersAsTheX87LongDoubleDoes) {
#ifndef KVMAINT_X87_LONG_DOUBLE
  GTEST_SKIP() << "this target has no x87 long double to compare with";
#else
  std::mt19937_64 random(20270102);
  for (int i = 0; i < 200000; ++i) {
    // 1 to 18 digits, so that every digit is significant, and exponents a little past the
    // range that counts.
    const int digits = std::uniform_int_distribution<int>(1, 18)(random);
    uint64_t limit = 1;
    for (int d = 0; d < digits; ++d) {
      limit *= 10;
    }
    const uint64_t mantissa = std::uniform_int_distribution<uint64_t>(0, limit - 1)(random);
    const int exponent = std::uniform_int_distribution<int>(-330, 330)(random);
    const std::string text = std::to_string(mantissa) + "E" + std::to_string(exponent);
    const double expected = X87Scaled(mantissa, exponent);
    const double read = ParseNumber(text);
    if (read != expected) {
      ADD_FAILURE() << text << " reads as " << std::hexfloat << read << ", the x87 gives "
                    << expected;
      return;
    }
  }
#endif
}

TEST(FieldParse, RoundsRandomScoresAsTheX87LongDoubleDoes) {
#ifndef KVMAINT_X87_LONG_DOUBLE
  GTEST_SKIP() << "this target has no x87 long double to compare with";
#else
  std::mt19937_64 random(20270103);
  for (int i = 0; i < 200000; ++i) {
    double value;
    if (i % 2 == 0) {
      // Any finite double, by its bits.
      do {
        value = std::bit_cast<double>(random());
      } while (!std::isfinite(value));
    } else {
      // Near a half of a ten-thousandth, where the rounding is decided, at any size a score has.
      const int64_t ten_thousandths =
          std::uniform_int_distribution<int64_t>(-(int64_t{1} << 62), int64_t{1} << 62)(random) >>
          std::uniform_int_distribution<int>(0, 62)(random);
      value = (static_cast<double>(ten_thousandths) + 0.5) / 10000;
      const int steps = std::uniform_int_distribution<int>(-2, 2)(random);
      for (int s = 0; s < (steps < 0 ? -steps : steps); ++s) {
        value = std::nextafter(value, steps < 0 ? -kInfinity : kInfinity);
      }
    }
    if (RoundToScore(value) != X87Score(value)) {
      ADD_FAILURE() << std::hexfloat << value << " rounds differently from the x87";
      return;
    }
  }
#endif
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
      // A double times 10000 is exact with 64 bits (625 times a 53-bit significand is below
      // 2^63), so a wider significand rounds every score alike; in double precision some differ.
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
