// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/annotation_scheme.h"
#include "analysis/measure_table.h"
#include "analysis/tier_reader.h"
#include "common/measure_value.h"
#include "common/diagnostic.h"

namespace fluency {

/// The column titles of the 64 measures, in measure order (the titles of kMeasureTable).
const std::array<std::string_view, kMeasureCount>& measureTitles();

/// Answers "does any of these intervals contain the point?" in logarithmic time, with the
/// same closed ends as `inside`: sorted by start, each start paired with the latest end so far.
class CoverIndex {
 public:
  template <typename Entry, typename Keep>
  CoverIndex(const std::vector<Entry>& entries, Keep keep) {
    for (const Entry& e : entries) {
      if (keep(e)) spans_.push_back({e.minv, e.maxv});
    }
    std::sort(spans_.begin(), spans_.end(),
              [](const Interval& a, const Interval& b) { return a.minv < b.minv; });
    double latestEnd = -std::numeric_limits<double>::infinity();
    for (Interval& span : spans_) {
      latestEnd = std::max(latestEnd, span.maxv);
      span.maxv = latestEnd;
    }
  }

  bool covers(double point) const {
    // The intervals that start at or before the point; one of them holds it exactly when
    // the latest end among them reaches it.
    const auto after =
        std::upper_bound(spans_.begin(), spans_.end(), point,
                         [](double p, const Interval& span) { return p < span.minv; });
    return after != spans_.begin() && (after - 1)->maxv >= point;
  }

 private:
  std::vector<Interval> spans_;  // minv sorted; maxv is the running maximum of the ends
};

/// How the measures judged each syllable and each pause of a file.
struct MeasureDetails {
  std::vector<bool> spoken;          ///< per SYLL point: inside a sounding stretch (counted)
  std::vector<bool> disfluent;       ///< per SYLL point: inside a disfluency (not effective)
  std::vector<bool> inPause;         ///< per SYLL point: inside a filled pause or DM stretch
  /// per PAUS entry; betweenUnits for the entries the measures do not place (sounding)
  std::vector<Placement> placement;
};

/// The 64 measures of one file, in measure order, or the diagnostic "No AS-UNIT found." when
/// the AS-units have no total length. When details is given, it also receives the judgements
/// behind them.
Result<Measures> computeMeasures(const TierContents& tiers, MeasureDetails* details = nullptr);

}  // namespace fluency
