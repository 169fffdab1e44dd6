// SPDX-License-Identifier: MIT
#include "common/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace fluency {

namespace {

// Turns numbers into text that does not depend on the locale. writeReal takes the shortest
// round-trip digits from std::to_chars in scientific form, splits them into sign, first digit,
// remaining digits and exponent, and lays them out again in the caller's buffer. It builds the
// text through put, which copies one piece and returns the new end. appendReal and formatReal wrap
// it for strings, and formatValue chooses by the kind the variant holds. No terminating zero is
// written, so a caller must work from the returned end.
char* put(char* out, std::string_view text) {
  if (text.empty()) return out;  // an empty view may hold no address, which memcpy must not get
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

char* writeReal(char* out, double value) {
  // Both are settled first because their text has no exponent, and the search for 'e' below relies
  // on one. The sign of a NaN is dropped.
  if (std::isnan(value)) return put(out, "nan");
  if (std::isinf(value)) return put(out, value < 0 ? "-inf" : "inf");

  // Shortest round-trip digits come from to_chars (d.ddde[+-]XX); only the layout is ours.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const bool negative = text[0] == '-';
  const std::string_view unsigned_ = text.substr(negative ? 1 : 0);
  // The exponent is the last few characters: look for its e from the end.
  std::size_t e = unsigned_.size() - 1;
  while (unsigned_[e] != 'e') --e;
  // The digits without the point: the first, then those after the point.
  const char first = unsigned_[0];
  // 'e' at index 1 means a single digit and no point, as in "5e+00"; "2.5e+00" has it at 3 and
  // gives "5".
  const std::string_view rest = e > 1 ? unsigned_.substr(2, e - 2) : std::string_view();
  int exponent = 0;
  for (const char c : unsigned_.substr(e + 2)) exponent = exponent * 10 + (c - '0');
  if (unsigned_[e + 1] == '-') exponent = -exponent;

  if (negative) *out++ = '-';
  if (exponent >= -4 && exponent < 16) {
    const int k = 1 + static_cast<int>(rest.size());
    if (exponent < 0) {
      out = put(out, "0.");
      // 1.5e-3 needs two zeros after "0.", giving 0.0015.
      const auto zeros = static_cast<std::size_t>(-exponent - 1);
      std::memset(out, '0', zeros);
      out += zeros;
      *out++ = first;
      out = put(out, rest);
    } else if (exponent + 1 >= k) {
      *out++ = first;
      out = put(out, rest);
      // 1.2e3 has k = 2 digits and needs 4 before the point, so two zeros follow: 1200.0.
      const auto zeros = static_cast<std::size_t>(exponent + 1 - k);
      std::memset(out, '0', zeros);
      out += zeros;
      out = put(out, ".0");
    } else {
      // 1.234e2 moves two digits of rest before the point: 123.4.
      const auto whole = static_cast<std::size_t>(exponent);
      *out++ = first;
      out = put(out, rest.substr(0, whole));
      *out++ = '.';
      out = put(out, rest.substr(whole));
    }
    return out;
  }
  *out++ = first;
  if (!rest.empty()) {
    *out++ = '.';
    out = put(out, rest);
  }
  out = put(out, exponent < 0 ? "e-" : "e+");
  const int magnitude = exponent < 0 ? -exponent : exponent;
  // The exponent has at least two digits: 1e-05, but 1e+100.
  if (magnitude < 10) *out++ = '0';
  return std::to_chars(out, out + 3, magnitude).ptr;
}

void appendReal(std::string& out, double value) {
  char text[kRealCharsBound];
  out.append(text, static_cast<std::size_t>(writeReal(text, value) - text));
}

void appendShortest(std::string& out, double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

std::string formatReal(double value) {
  std::string out;
  appendReal(out, value);
  return out;
}

std::string formatValue(const MeasureValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  if (const auto* real = std::get_if<double>(&value)) return formatReal(*real);
  return "N/A";
}

}  // namespace fluency
