// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "common/measure_value.h"

namespace fluency {

/// The text of a real: the shortest digits that read back as the same double (the nearest
/// such, ties to even), in plain notation with at least one digit after the point when the
/// decimal exponent lies from -4 to 15, otherwise as d.ddde+XX; "inf", "-inf", "nan", "-0.0".
/// Independent of the locale.
std::string formatReal(double value);

/// The most bytes formatReal's text of any value takes.
inline constexpr std::size_t kRealCharsBound = 32;

/// Writes formatReal's text of value at out, which has room for kRealCharsBound bytes; gives
/// the end of the text.
char* writeReal(char* out, double value);

/// Appends formatReal's text of value to out, without a string of its own.
void appendReal(std::string& out, double value);

/// Appends the shortest text that reads back as value, in the notation std::to_chars picks for
/// it ("2.5", "100", "1e+15", "inf"): for numbers that a program reads back, not a table.
void appendShortest(std::string& out, double value);

/// The text of a measure value: an integer's digits, a real by formatReal, or "N/A".
std::string formatValue(const MeasureValue& value);

}  // namespace fluency
