// SPDX-License-Identifier: MIT
#include "batch/number_format.h"

#include <charconv>
#include <cmath>

namespace fluency {

// Turns a measure value into text: an integer as plain digits, a real in the shortest form that
// reads back as the same double, and anything else as N/A. formatReal takes the digits and the
// exponent of to_chars apart and lays them out again, positional for exponents from -4 to 15 and
// scientific beyond; formatValue hands its reals to it.
std::string formatReal(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // Shortest round-trip digits come from to_chars; only the layout is ours.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const bool negative = text[0] == '-';
  const std::string_view unsigned_ = text.substr(negative ? 1 : 0);
  const std::size_t e = unsigned_.find('e');
  std::string digits(1, unsigned_[0]);
  if (e > 1) digits += unsigned_.substr(2, e - 2);  // skip the point
  int exponent = 0;
  std::string_view exponentText = unsigned_.substr(e + 1);
  // from_chars takes a minus sign but no plus: with the "+" of "e+20" left in, the exponent would
  // stay 0.
  if (exponentText[0] == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

  std::string out = negative ? "-" : "";
  if (exponent >= -4 && exponent < 16) {
    const int k = static_cast<int>(digits.size());
    if (exponent < 0) {
      out += "0.";
      // 0.00123 has digits "123" and exponent -3, so two zeros go between "0." and the digits.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (exponent + 1 >= k) {
      out += digits;
      // 1500 has digits "15" and exponent 3: 3 + 1 - 2 = 2 zeros fill it up to the units, giving
      // 1500.0.
      out.append(static_cast<std::size_t>(exponent + 1 - k), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  // The exponent has at least two digits: 1e-05, 1e+16.
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

std::string formatValue(const MeasureValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  if (const auto* real = std::get_if<double>(&value)) return formatReal(*real);
  return "N/A";
}

}  // namespace fluency
