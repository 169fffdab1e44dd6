// SPDX-License-Identifier: MIT
#include "common/real_from_chars.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace fluency {
namespace {

#if !defined(_WIN32)
// Checks realFromCharsPortable against what std::from_chars gives, on systems other than Windows.
// The first test runs a table of texts through readPortable, which turns the returned pointer into
// a count of characters used, and passes the outcome to expectSame. Where the library can read
// doubles itself, the same rows also go through std::from_chars, so the table's expectations are
// tested too. The second test writes random doubles with std::to_chars and requires the identical
// bits back.
struct Read {
  std::size_t used;
  std::errc error;
  double value;
};

Read readPortable(const std::string& text) {
  // The starting value marks a failed read: rows that expect an error also expect 42.0, which
  // shows that the output is left untouched on failure.
  double value = 42.0;
  const auto result = realFromCharsPortable(text.data(), text.data() + text.size(), value);
  return {static_cast<std::size_t>(result.ptr - text.data()), result.ec, value};
}

void expectSame(const Read& read, const Read& expected) {
  EXPECT_EQ(read.used, expected.used);
  EXPECT_EQ(read.error, expected.error);
  // A NaN equals nothing, itself included, and its payload bits may differ between readers, so
  // only its being a NaN and its sign are compared.
  if (std::isnan(expected.value)) {
    EXPECT_TRUE(std::isnan(read.value));
    EXPECT_EQ(std::signbit(read.value), std::signbit(expected.value));
  } else {
    // Comparing bits tells -0.0 from 0.0, which == would treat as equal, and allows no error in
    // the last place.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read.value),
              std::bit_cast<std::uint64_t>(expected.value));
  }
}

// The stand-in for libraries without from_chars for doubles reads what from_chars reads.
TEST(RealFromChars, PortableReadsWhatFromCharsReads) {
  constexpr double kInf = HUGE_VAL;
  const double kNan = std::nan("");
  constexpr auto kOk = std::errc();
  constexpr auto kInvalid = std::errc::invalid_argument;
  constexpr auto kRange = std::errc::result_out_of_range;
  struct Row {
    const char* why;
    std::string text;
    Read expected;
  };
  // The tie row is 2^53 + 1, halfway between the doubles 9007199254740992 and 9007199254740994;
  // the first has the even significand. Range errors still use up the whole number, while invalid
  // texts use 0 characters.
  const Row rows[] = {
      {"a time as Praat writes it", "1.3999999999999995", {18, kOk, 1.3999999999999995}},
      {"a tie in the last place rounds to even", "9007199254740993", {16, kOk, 9007199254740992.0}},
      {"a negative zero", "-0.0", {4, kOk, -0.0}},
      {"a point without digits after it", "1.", {2, kOk, 1.0}},
      {"a point without digits before it", "-.5", {3, kOk, -0.5}},
      {"an exponent", "2.5e-05", {7, kOk, 2.5e-05}},
      {"an exponent without digits is not read", "1e+", {1, kOk, 1.0}},
      {"a decimal comma ends the number", "3,5", {1, kOk, 3.0}},
      {"hexadecimal is not read", "0x1p3", {1, kOk, 0.0}},
      {"a subnormal value", "4e-320", {6, kOk, 4e-320}},
      {"zero with a huge exponent", "0e999", {5, kOk, 0.0}},
      {"past the largest double", "1e400", {5, kRange, 42.0}},
      {"rounds to zero", "-1e-400", {7, kRange, 42.0}},
      {"inf in any case", "-INF", {4, kOk, -kInf}},
      {"infinity whole", "infinity!", {8, kOk, kInf}},
      {"nan with its characters", "nan(abc_1)x", {10, kOk, kNan}},
      {"nan with an unclosed parenthesis", "nan(ab", {3, kOk, kNan}},
      {"a plus sign", "+1", {0, kInvalid, 42.0}},
      {"a leading blank", " 1", {0, kInvalid, 42.0}},
      {"a minus alone", "-", {0, kInvalid, 42.0}},
      {"nothing", "", {0, kInvalid, 42.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    expectSame(readPortable(row.text), row.expected);
#if defined(__cpp_lib_to_chars)
    double value = 42.0;
    const auto result = std::from_chars(row.text.data(), row.text.data() + row.text.size(), value);
    expectSame({static_cast<std::size_t>(result.ptr - row.text.data()), result.ec, value},
               row.expected);
#endif
  }
}

// The shortest digits of random doubles, up to 17 of them, read back bit for bit.
TEST(RealFromChars, PortableReadsRandomDoublesExactly) {
  std::mt19937_64 random(20261215);
  for (int n = 0; n < 100000; ++n) {
    const double value = std::bit_cast<double>(random());
    // Random bit patterns also form infinities and NaNs, which have no digits to read back.
    if (!std::isfinite(value)) continue;
    // The longest shortest form has 24 characters, as in -1.7976931348623157e+308, so 32 are
    // enough.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    const Read read = readPortable(std::string(text, written.ptr));
    ASSERT_EQ(read.error, std::errc()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read.value), std::bit_cast<std::uint64_t>(value))
        << std::string(text, written.ptr);
  }
}
#endif

}  // namespace
}  // namespace fluency
