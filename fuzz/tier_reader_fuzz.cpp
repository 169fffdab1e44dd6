// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes through the analysis of one data file, as the batch run does: the
// reader, the measures and the row's value texts. Whatever the bytes, the analysis must not
// crash, and must give either a row or a failure whose diagnostic is exactly one line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"
#include "common/diagnostic.h"
#include "common/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A failure is one diagnostic: one line in the log, which begins with a blank.
  const auto isOneLine = [](const fluency::Diagnostic& why) {
    const std::string line = fluency::diagnosticLine(why);
    return line.size() > 1 && line[0] == ' ' && line.find('\n') == std::string::npos;
  };
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto tiers = fluency::readTierText(std::move(bytes), "fuzz.TextGrid");
  if (!tiers) {
    if (!isOneLine(tiers.failure())) std::abort();
    return 0;
  }
  const auto measures = fluency::computeMeasures(*tiers);
  if (!measures) {
    if (!isOneLine(measures.failure())) std::abort();
    return 0;
  }
  for (const fluency::MeasureValue& value : *measures) {
    const std::string text = fluency::formatValue(value);
    if (text.empty() || text.find(',') != std::string::npos) std::abort();
  }
  return 0;
}
