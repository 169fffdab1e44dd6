// SPDX-License-Identifier: MIT
#include "common/number_format.h"

#include <charconv>
#include <cmath>

namespace fluency {

void appendReal(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }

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
  const std::string_view rest = e > 1 ? unsigned_.substr(2, e - 2) : std::string_view();
  int exponent = 0;
  for (const char c : unsigned_.substr(e + 2)) exponent = exponent * 10 + (c - '0');
  if (unsigned_[e + 1] == '-') exponent = -exponent;

  if (negative) out += '-';
  if (exponent >= -4 && exponent < 16) {
    const int k = 1 + static_cast<int>(rest.size());
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += first;
      out += rest;
    } else if (exponent + 1 >= k) {
      out += first;
      out += rest;
      out.append(static_cast<std::size_t>(exponent + 1 - k), '0');
      out += ".0";
    } else {
      const auto whole = static_cast<std::size_t>(exponent);
      out += first;
      out += rest.substr(0, whole);
      out += '.';
      out += rest.substr(whole);
    }
    return;
  }
  out += first;
  if (!rest.empty()) {
    out += '.';
    out += rest;
  }
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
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
