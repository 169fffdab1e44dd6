// SPDX-License-Identifier: MIT
#pragma once

// The containment tests of the measures as plain linear scans: closed intervals, and a pause's
// placement decided by the first AS-unit in list order that holds it. computeMeasures answers
// the same questions with indexes; the tests check it against these.

#include <algorithm>
#include <vector>

#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"

namespace fluency::reference {

/// True when start <= point <= end.
inline bool inside(double point, const Interval& intvl) {
  return intvl.start <= point && point <= intvl.end;
}

/// True when some sounding entry of the PAUS list contains point.
inline bool withinSounding(double point, const std::vector<PauseEntry>& tier) {
  return std::any_of(tier.begin(), tier.end(), [point](const PauseEntry& e) {
    return e.category == PauseCategory::sounding && inside(point, {e.start, e.end});
  });
}

/// True when some DYSF entry contains point.
inline bool insideDYSFinterval(double point, const std::vector<Interval>& DYSF) {
  return std::any_of(DYSF.begin(), DYSF.end(),
                     [point](const Interval& i) { return inside(point, i); });
}

/// True when the stretch int1 to int2 lies wholly within the AS-unit.
inline bool isInside(double int1, double int2, const AsUnit& asunit) {
  return int1 >= asunit.start && int2 <= asunit.end;
}

/// The placement of the stretch int1 to int2: decided by the first AS-unit in list order that
/// holds it, "out" when none does.
inline Placement inAS(double int1, double int2, const std::vector<AsUnit>& tier3) {
  for (const AsUnit& unit : tier3) {
    if (isInside(int1, int2, unit)) {
      return unit.isClauseUnit ? Placement::withinClauseUnit : Placement::withinUnit;
    }
  }
  return Placement::betweenUnits;
}

}  // namespace fluency::reference
