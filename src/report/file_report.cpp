// SPDX-License-Identifier: MIT
#include "report/file_report.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "batch/real_text.h"
#include "report/page_text.h"

namespace fluency::report {

namespace {

constexpr std::array<std::string_view, 4> kPauseWords = {"sounding", "silent", "fp", "dm"};
constexpr std::array<std::string_view, 4> kCodeWords = {"SC", "RP", "RF", "ST"};

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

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

bool sameTimes(const LabelledItem& item, double minv, double maxv) {
  return item.minv == minv && item.maxv == maxv;
}

/// Whether the item after index i holds the same times: then an entry goes to the item whose
/// label holds the word.
bool nextHasSameTimes(const std::vector<LabelledItem>& items, std::size_t i) {
  return i + 1 < items.size() && items[i + 1].minv == items[i].minv &&
         items[i + 1].maxv == items[i].maxv;
}

void describePauses(const FileAnalysis& analysis, FileReport& report) {
  const std::vector<PauseEntry>& entries = analysis.tiers.PAUS;
  const std::vector<Placement>& placement = analysis.details.placement;
  // The entries of each category, in file order; each interval gives at most one per word.
  std::array<std::vector<std::size_t>, 4> byCategory;
  for (std::size_t j = 0; j < entries.size(); ++j) {
    byCategory[static_cast<std::size_t>(entries[j].category)].push_back(j);
  }
  std::array<std::size_t, 4> next{};
  const std::vector<LabelledItem>& items = analysis.items.PAUS;
  const UnitIndex units(analysis.tiers.ASUN);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const LabelledItem& item = items[i];
    PauseItem pause{item.minv, item.maxv, validUtf8(item.label), {}, false};
    const bool ambiguous = nextHasSameTimes(items, i);
    bool between = false;
    for (std::size_t c = 0; c < 4; ++c) {
      if (next[c] >= byCategory[c].size()) continue;
      const std::size_t j = byCategory[c][next[c]];
      if (!sameTimes(item, entries[j].minv, entries[j].maxv)) continue;
      if (ambiguous && !contains(item.label, kPauseWords[c])) continue;
      ++next[c];
      const Placement where = j < placement.size() ? placement[j] : Placement::out;
      pause.counted.push_back({entries[j].category, where});
      if (entries[j].category != PauseCategory::sounding && where == Placement::out) {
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

void describeDisfluencies(const FileAnalysis& analysis, FileReport& report) {
  const std::array<const std::vector<Interval>*, 4> lists = {
      &analysis.tiers.SC, &analysis.tiers.RP, &analysis.tiers.RF, &analysis.tiers.ST};
  std::array<std::size_t, 4> next{};
  const std::vector<LabelledItem>& items = analysis.items.DYSF;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const LabelledItem& item = items[i];
    DisfluencyItem dysf{item.minv, item.maxv, validUtf8(item.label), 0};
    const bool ambiguous = nextHasSameTimes(items, i);
    for (std::size_t c = 0; c < 4; ++c) {
      const std::vector<Interval>& list = *lists[c];
      if (next[c] >= list.size() || !sameTimes(item, list[next[c]].minv, list[next[c]].maxv)) {
        continue;
      }
      if (ambiguous && !contains(item.label, kCodeWords[c])) continue;
      ++next[c];
      dysf.codes = static_cast<std::uint8_t>(dysf.codes | (1u << c));
    }
    if (dysf.codes == 0 && !item.label.empty()) {
      report.slips.push_back({SlipKind::unknownDisfluencyLabel, item.minv, item.maxv, dysf.label});
    }
    report.disfluencies.push_back(std::move(dysf));
  }
}

}  // namespace

FileReport describeFile(const FileAnalysis& analysis) {
  FileReport report;
  report.name = validUtf8(analysis.name);
  for (const MeasureValue& value : analysis.measures) report.values.push_back(formatValue(value));

  const CoverIndex pauseStretches(analysis.tiers.PAUS, [](const PauseEntry& e) {
    return e.category == PauseCategory::fp || e.category == PauseCategory::dm;
  });
  const std::vector<LabelledItem>& points = analysis.items.SYLL;
  for (std::size_t i = 0; i < points.size(); ++i) {
    SyllableItem syllable{points[i].minv, validUtf8(points[i].label), false, false, false};
    syllable.spoken = i < analysis.details.spoken.size() && analysis.details.spoken[i];
    syllable.disfluent = i < analysis.details.disfluent.size() && analysis.details.disfluent[i];
    syllable.inPause = pauseStretches.covers(syllable.time);
    if (!syllable.spoken && !syllable.inPause) {
      report.slips.push_back(
          {SlipKind::syllableOutsideSpeech, syllable.time, syllable.time, syllable.label});
    }
    report.syllables.push_back(std::move(syllable));
  }

  describePauses(analysis, report);

  for (const LabelledItem& item : analysis.items.ASUN) {
    UnitItem unit{item.minv, item.maxv, validUtf8(item.label), false, false};
    if (!item.label.empty()) {
      unit.asUnit = item.label[0] == 'e' || item.label[0] == 'E';
      // Longer than one character: more than one code point.
      const auto lead = static_cast<unsigned char>(item.label[0]);
      const std::size_t first = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      unit.clause = item.label.size() > first;
      if (!unit.asUnit) {
        report.slips.push_back({SlipKind::unitWithoutE, item.minv, item.maxv, unit.label});
      }
    }
    report.units.push_back(std::move(unit));
  }

  describeDisfluencies(analysis, report);

  for (const LabelledItem& item : analysis.items.SENT) {
    report.sentences.push_back({item.minv, item.maxv, validUtf8(item.label), item.timesRead,
                                item.label == "S" || item.label == "s"});
  }

  std::stable_sort(report.slips.begin(), report.slips.end(),
                   [](const Slip& a, const Slip& b) { return a.minv < b.minv; });
  return report;
}

}  // namespace fluency::report
