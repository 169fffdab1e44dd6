// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes through the analysis of one data file, as the batch run does: the
// reader, the measures and the row's value texts. Whatever the bytes, the analysis must not
// crash, must write at most one line to the log, and must give either a row or a failure
// with exactly one line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"
#include "batch/real_text.h"
#include "common/message_log.h"

namespace {

class CountingLog final : public fluency::MessageLog {
 public:
  void appendLine(std::string_view text) override {
    if (text.empty() || text[0] != ' ') std::abort();  // diagnostics begin with a blank
    ++lines;
  }
  void appendPlain(std::string_view) override { std::abort(); }
  int lines = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CountingLog log;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto tiers = fluency::readTierText(std::move(bytes), "fuzz.TextGrid", log);
  if (!tiers) {
    if (log.lines != 1) std::abort();
    return 0;
  }
  if (log.lines != 0) std::abort();
  const auto measures = fluency::computeMeasures(*tiers, log);
  if (!measures) {
    if (log.lines != 1) std::abort();
    return 0;
  }
  if (log.lines != 0) std::abort();
  for (const fluency::MeasureValue& value : *measures) {
    const std::string text = fluency::formatValue(value);
    if (text.empty() || text.find(',') != std::string::npos) std::abort();
  }
  return 0;
}
