// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <variant>

namespace fluency {

/// The text value "N/A": a measure whose denominator is empty or zero.
struct NotAvailable {
  friend bool operator==(NotAvailable, NotAvailable) { return true; }
};

/// One measure: an integer, a double-precision real, or "N/A". The kind matters as much as
/// the number: the integer 0 is written "0", the real 0 "0.0".
using MeasureValue = std::variant<std::int64_t, double, NotAvailable>;

}  // namespace fluency
