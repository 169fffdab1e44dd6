// SPDX-License-Identifier: MIT
#include "report/file_report.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "batch/real_text.h"
#include "report/page_text.h"

namespace fluency::report {

namespace {

/// The AS-units sorted by start, for finding those that overlap a pause.
class UnitIndex {
 public:
  explicit UnitIndex(const std::vector<AsUnit>& units) : units_(units) {
    std::sort(units_.begin(), units_.end(),
              [](const AsUnit& a, const AsUnit& b) { return a.minv < b.minv; });
    double reach = 0.0;
    for (std::size_t i = 0; i < units_.size(); ++i) {
      reach = i == 0 ? units_[i].maxv : std::max(reach, units_[i].maxv);
      reach_.push_back(reach);
    }
  }

  /// The unit that the stretch a to b overlaps and sticks out of by the least, when that is
  /// more than nothing and less than kStraddleLimit.
  const AsUnit* straddled(double a, double b, double& outside) const {
    const auto end = std::lower_bound(units_.begin(), units_.end(), b,
                                      [](const AsUnit& u, double t) { return u.minv < t; });
    const AsUnit* best = nullptr;
    for (auto k = static_cast<std::size_t>(end - units_.begin()); k > 0 && reach_[k - 1] > a; --k) {
      const AsUnit& unit = units_[k - 1];
      const double overlap = std::min(b, unit.maxv) - std::max(a, unit.minv);
      if (!(overlap > 0.0)) continue;
      const double out = (b - a) - overlap;
      if (out > 0.0 && out < kStraddleLimit && (best == nullptr || out < outside)) {
        best = &unit;
        outside = out;
      }
    }
    return best;
  }

 private:
  std::vector<AsUnit> units_;
  std::vector<double> reach_;
};

void describePauses(const FileAnalysis& analysis, FileReport& report) {
  const std::vector<PauseEntry>& entries = analysis.tiers.PAUS;
  const std::vector<Placement>& placement = analysis.details.placement;
  const UnitIndex units(analysis.tiers.ASUN);
  for (const LabelledItem& item : analysis.items.PAUS) {
    PauseItem pause{item.minv, item.maxv, validUtf8(item.label), {}, false};
    // The item's entries, one per category word the reader found, follow its first one.
    const auto entryCount = static_cast<std::size_t>(std::popcount(item.found));
    bool between = false;
    for (std::size_t j = item.firstEntry; j < item.firstEntry + entryCount; ++j) {
      pause.counted.push_back({entries[j].category, placement[j]});
      if (entries[j].category != PauseCategory::sounding && placement[j] == Placement::out) {
        between = true;
      }
    }
    if (between) {
      double outside = 0.0;
      if (const AsUnit* unit = units.straddled(item.minv, item.maxv, outside)) {
        pause.straddles = true;
        report.slips.push_back({SlipKind::pauseStraddlesUnit, item.minv, item.maxv, pause.label,
                                unit->minv, unit->maxv, outside});
      }
    }
    if (pause.counted.empty() && !item.label.empty()) {
      report.slips.push_back({SlipKind::unknownPauseLabel, item.minv, item.maxv, pause.label});
    }
    report.pauses.push_back(std::move(pause));
  }
}

}  // namespace

FileReport describeFile(const FileAnalysis& analysis) {
  // Everything shown here was decided by the reader and the measures: the report adds only
  // its slips, and matches nothing back by time.
  FileReport report;
  report.name = validUtf8(analysis.name);
  for (const MeasureValue& value : analysis.measures) report.values.push_back(formatValue(value));

  const MeasureDetails& details = analysis.details;
  const std::vector<LabelledItem>& points = analysis.items.SYLL;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const SyllableItem syllable{points[i].minv, validUtf8(points[i].label), details.spoken[i],
                                details.disfluent[i], details.inPause[i]};
    if (!syllable.spoken && !syllable.inPause) {
      report.slips.push_back(
          {SlipKind::syllableOutsideSpeech, syllable.time, syllable.time, syllable.label});
    }
    report.syllables.push_back(syllable);
  }

  describePauses(analysis, report);

  for (const LabelledItem& item : analysis.items.ASUN) {
    const UnitItem unit{item.minv, item.maxv, validUtf8(item.label), item.counted, item.clause};
    if (!item.label.empty() && !unit.asUnit) {
      report.slips.push_back({SlipKind::unitWithoutE, item.minv, item.maxv, unit.label});
    }
    report.units.push_back(unit);
  }

  for (const LabelledItem& item : analysis.items.DYSF) {
    const DisfluencyItem dysf{item.minv, item.maxv, validUtf8(item.label), item.found};
    if (dysf.codes == 0 && !item.label.empty()) {
      report.slips.push_back({SlipKind::unknownDisfluencyLabel, item.minv, item.maxv, dysf.label});
    }
    report.disfluencies.push_back(dysf);
  }

  for (const LabelledItem& item : analysis.items.SENT) {
    report.sentences.push_back(
        {item.minv, item.maxv, validUtf8(item.label), item.timesRead, item.counted});
  }

  std::stable_sort(report.slips.begin(), report.slips.end(),
                   [](const Slip& a, const Slip& b) { return a.minv < b.minv; });
  return report;
}

}  // namespace fluency::report
