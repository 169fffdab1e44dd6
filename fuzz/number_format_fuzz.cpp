// SPDX-License-Identifier: MIT
// Every double's text reads back bit for bit.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/number_format.h"

// Takes the input's first sizeof(double) bytes as a double, formats it with formatReal, parses the
// text with from_chars and aborts on a mismatch.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return 0;
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const std::string text = fluency::formatReal(value);
  if (std::isnan(value)) return text == "nan" ? 0 : (std::abort(), 0);
  double back = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) std::abort();
  // Comparing bytes keeps -0.0 apart from 0.0, which == would call equal.
  if (std::memcmp(&back, &value, sizeof value) != 0) std::abort();
  return 0;
}
