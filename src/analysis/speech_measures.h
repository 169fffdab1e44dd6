// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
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

/// No AS-unit: the unit of a pause that lies between AS-units or is not placed.
inline constexpr std::size_t kNoUnit = static_cast<std::size_t>(-1);

/// How the measures judged each syllable and each pause of a file.
struct MeasureDetails {
  std::vector<bool> spoken;          ///< per SYLL point: inside a sounding stretch (counted)
  std::vector<bool> disfluent;       ///< per SYLL point: inside a disfluency (not effective)
  std::vector<bool> inPause;         ///< per SYLL point: inside a filled pause or DM stretch
  /// per PAUS entry; betweenUnits for the entries the measures do not place (sounding)
  std::vector<Placement> placement;
  /// per PAUS entry: the index in TierContents::ASUN of the AS-unit that places it (the first
  /// that holds it), or kNoUnit (between AS-units, or not placed)
  std::vector<std::size_t> unit;
};

/// The 64 measures of one file, in measure order, or the diagnostic "No AS-UNIT found." when
/// the AS-units have no total length. When details is given, it also receives the judgements
/// behind them.
Result<Measures> computeMeasures(const TierContents& tiers, MeasureDetails* details = nullptr);

}  // namespace fluency
