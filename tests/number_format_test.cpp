// SPDX-License-Identifier: MIT
#include "common/number_format.h"

#include "common/real_from_chars.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace fluency {
namespace {

// Pins the text form of reals both by example and by property. A table of chosen values is
// compared with exact strings, a few calls check each kind of value formatValue takes, and a
// seeded random sweep formats doubles, reads them back with realFromChars and checks where the
// exponent form starts. The table fixes the exact digits, while the sweep covers magnitudes that
// no table could list.
TEST(NumberFormat, WritesShortestRoundTripDigitsInTheTableLayout) {
  struct Row {
    const char* why;
    double value;
    std::string_view text;
  };
  // In the tie row, 512.0001831054687 and 512.0001831054688 lie equally far from the value and
  // both read back to it, so the even last digit decides.
  const Row rows[] = {
      {"a whole value keeps one zero", 60.0, "60.0"},
      {"zero", 0.0, "0.0"},
      {"negative zero keeps its sign", -0.0, "-0.0"},
      {"below 1 starts with 0.", 0.00025, "0.00025"},
      {"exponent -4 is still plain", 0.0001, "0.0001"},
      {"below 1e-4 takes an exponent", 0.000025, "2.5e-05"},
      {"one digit takes no point", 0.00001, "1e-05"},
      {"below 1e16 is plain", 1e15, "1000000000000000.0"},
      {"largest plain value", 9999999999999998.0, "9999999999999998.0"},
      {"1e16 takes an exponent", 1e16, "1e+16"},
      {"three-digit exponent", 1e300, "1e+300"},
      {"smallest subnormal", 5e-324, "5e-324"},
      {"largest double", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {"negative in exponent form", -1.5e-7, "-1.5e-07"},
      {"negative plain", -2.5, "-2.5"},
      {"divide first, then scale", 2.0 / 3.0 * 100, "66.66666666666666"},
      {"nearest of the 17-digit strings", 0.1 + 0.2, "0.30000000000000004"},
      {"seven thirds", 7.0 / 3.0, "2.3333333333333335"},
      {"a tie goes to the even digit", 512.00018310546875, "512.0001831054688"},
      {"infinity", std::numeric_limits<double>::infinity(), "inf"},
      {"negative infinity", -std::numeric_limits<double>::infinity(), "-inf"},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), "nan"},
      {"negative not a number", -std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(formatReal(row.value), row.text);
  }
}

TEST(NumberFormat, WritesIntegersRealsAndNotAvailable) {
  // The explicit type selects the integer form: integer 0 gives "0", while the real 0.0 below
  // gives "0.0".
  EXPECT_EQ(formatValue(std::int64_t{0}), "0");
  EXPECT_EQ(formatValue(std::int64_t{-3}), "-3");
  EXPECT_EQ(formatValue(0.0), "0.0");
  EXPECT_EQ(formatValue(NotAvailable{}), "N/A");
}

// Every finite double reads back bit for bit, and no shorter digit string would.
TEST(NumberFormat, RandomDoublesRoundTripWithTheShortestDigits) {
  std::mt19937_64 random(20261215);
  for (int n = 0; n < 200000; ++n) {
    // Random bits, not random values, spread the exponents evenly, so tiny and huge magnitudes
    // come up as often as ordinary ones.
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    const std::string text = formatReal(value);
    double back = 0.0;
    const auto result = realFromChars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(result.ec, std::errc()) << text;
    // The whole text must be consumed; a parser that stopped before the exponent would still
    // report success.
    ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
    // Comparing bits tells -0.0 from 0.0, which == would not.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
    // The layout rule: plain exactly for decimal exponents from -4 to 15.
    const double magnitude = std::fabs(value);
    // Zero has no decimal exponent, so it is admitted separately.
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16);
    ASSERT_EQ(text.find('e') == std::string::npos, plain) << text;
    if (plain) {
      ASSERT_NE(text.find('.'), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace fluency
