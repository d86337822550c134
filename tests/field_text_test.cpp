#include "pages/field_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "data/text_rules.h"

namespace kvmaint {
namespace {

using namespace std::string_literals;

TEST(FieldText, FormatsSixteenBitValues) {
  struct Case {
    int16_t value;
    std::string trimmed;
    std::string two_digits;
  };
  const Case cases[] = {
      {0, "0", "00"},
      {7, "7", "07"},
      {9, "9", "09"},
      {10, "10", "10"},
      {99, "99", "99"},
      {100, "100", "100"},
      {-1, "-1", "0-1"},
      {-7, "-7", "0-7"},
      {32767, "32767", "32767"},
      {-32768, "-32768", "0-32768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatTrimmedNumber(c.value), c.trimmed);
    EXPECT_EQ(FormatTwoDigits(c.value), c.two_digits);
  }
}

TEST(FieldText, FormatsFlagsAsTrueForAnyNonZeroValue) {
  const struct {
    int16_t value;
    std::string text;
  } cases[] = {{-1, "T"}, {1, "T"}, {-32768, "T"}, {0, "F"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatFlag(c.value), c.text);
  }
}

TEST(FieldText, FormatsScoresInPlainNotation) {
  const struct {
    int64_t ten_thousandths;
    std::string text;
  } cases[] = {
      {1500000, "150"},
      {12345, "1.2345"},
      {125000, "12.5"},
      {5000, ".5"},
      {-2500, "-.25"},
      {1, ".0001"},
      {123, ".0123"},
      {0, "0"},
      {-10000, "-1"},
      {999999999999999, "99999999999.9999"},  // the largest value shown without loss
      {123456789012345678, "12345678901234.6"},
      // Exactly half a unit of the 15th digit goes away from zero.
      {12345678901231250, "1234567890123.13"},
      {-12345678901231250, "-1234567890123.13"},
      // The double nearest n / 10000; n first rounded to a double would give ...358.
      {9010675668473585, "901067566847.359"},
      {std::numeric_limits<int64_t>::max(), "922337203685478"},
      {std::numeric_limits<int64_t>::min(), "-922337203685478"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ten_thousandths);
    EXPECT_EQ(FormatScore(c.ten_thousandths), c.text);
  }
}

TEST(FieldText, FormatsAnyDoubleFromItsExactBinaryValue) {
  const struct {
    double value;
    std::string text;
  } cases[] = {
      {-0.0, "0"},
      {100000000000000.0, "100000000000000"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1.D+15"},
      {1e20, "1.D+20"},
      {-1e20, "-1.D+20"},
      {1.5e-20, "1.5D-20"},
      {1e100, "1.D+100"},
      {1e-100, "1.D-100"},
      {1e-15, ".000000000000001"},  // -e + F = 15 still plain
      {1.5e-15, "1.5D-15"},         // -e + F = 16
      {1e-5, ".00001"},
      // The binary values lie just off the decimal ones; 15 digits round that away.
      {0.1, ".1"},
      {0.3, ".3"},
      // A carry out of the first digit raises the exponent, here into exponent notation.
      {9.999999999999999, "10"},
      {999999999999999.9, "1.D+15"},
      // Exact halves go away from zero, where a correctly rounding printf takes the even digit.
      {1234567890123.125, "1234567890123.13"},
      {-123456789012312.5, "-123456789012313"},
      {std::numeric_limits<double>::max(), "1.79769313486232D+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072D-308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247D-324"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatReal(c.value), c.text);
  }
}

TEST(FieldText, TrimsOnlyBlanksAndNulsAtTheEnds) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"  JOHN SMITH  ", "JOHN SMITH"}, {"\0 JOHN\0\0"s, "JOHN"}, {" \0 \0"s, ""}, {"", ""},
      {"\tA\0B\t"s, "\tA\0B\t"s},       {"\r\nA", "\r\nA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TrimBlanksAndNuls(c.text), c.trimmed);
  }
}

TEST(FieldText, UpperCasesOnlyAsciiLetters) {
  const struct {
    std::string text;
    std::string upper;
  } cases[] = {
      {"john smith", "JOHN SMITH"},
      {"az`{@[AZ09", "AZ`{@[AZ09"},
      {"\xe4\xe9t\0"s, "\xe4\xe9T\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UpperCase(c.text), c.upper);
  }
}

}  // namespace
}  // namespace kvmaint
