// SPDX-License-Identifier: MIT
#include "agreement/rater_tiers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

namespace fluency {

namespace {

/// A stretch of one category along a tier.
struct Stretch {
  double start = 0.0;
  double end = 0.0;
  std::size_t category = 0;
};

/// The stretches of a PAUS or DYSF tier in time order, each with its label's first category in
/// the reader's order, or none (the last category).
std::vector<Stretch> stretchesOf(const std::vector<LabelledItem>& items, std::size_t none) {
  std::vector<Stretch> stretches;
  stretches.reserve(items.size());
  for (const LabelledItem& item : items) {
    const std::size_t category =
        item.found == 0 ? none
                        : static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(item.found)));
    stretches.push_back({item.start, item.end, category});
  }
  // A tier comes in time order unless it was made by hand.
  const auto earlier = [](const Stretch& x, const Stretch& y) { return x.start < y.start; };
  if (!std::is_sorted(stretches.begin(), stretches.end(), earlier)) {
    std::stable_sort(stretches.begin(), stretches.end(), earlier);
  }
  return stretches;
}

/// The category at increasing times: the stretch that holds the time (start included, end
/// not), else none.
class CategoryWalk {
 public:
  CategoryWalk(const std::vector<Stretch>& stretches, std::size_t none)
      : stretches_(&stretches), none_(none) {}
  std::size_t at(double time) {
    const std::vector<Stretch>& stretches = *stretches_;
    while (next_ < stretches.size() && stretches[next_].end <= time) ++next_;
    if (next_ < stretches.size() && stretches[next_].start <= time) {
      return stretches[next_].category;
    }
    return none_;
  }

 private:
  const std::vector<Stretch>* stretches_;
  std::size_t none_;
  std::size_t next_ = 0;
};

/// The most samples one response is given; a span beyond it (times no recording has) gives
/// none.
constexpr double kMostSamples = 1e12;

void tallyAlong(const std::vector<std::vector<Stretch>>& tiers, double step, CategoryTally& tally) {
  const std::size_t none = tally.categories() - 1;
  double start = -HUGE_VAL;
  double end = HUGE_VAL;
  for (const std::vector<Stretch>& stretches : tiers) {
    if (stretches.empty()) return;
    double last = stretches.front().end;
    for (const Stretch& stretch : stretches) last = std::max(last, stretch.end);
    start = std::max(start, stretches.front().start);
    end = std::min(end, last);
  }
  if (!(end > start)) return;
  const double span = std::floor((end - start) / step + 1e-9);
  if (!(span >= 1.0 && span < kMostSamples)) return;
  const auto samples = static_cast<std::size_t>(span);
  const auto sampleTime = [&](std::size_t k) {
    return start + (static_cast<double>(k) + 0.5) * step;
  };
  // The index of the first sample at or after time.
  const auto firstSampleFrom = [&](double time) {
    const double estimate = std::ceil((time - start) / step - 0.5);
    std::size_t k = 0;
    if (estimate >= static_cast<double>(samples)) {
      k = samples;
    } else if (estimate > 0.0) {
      k = static_cast<std::size_t>(estimate);
    }
    while (k > 0 && sampleTime(k - 1) >= time) --k;
    while (k < samples && sampleTime(k) < time) ++k;
    return k;
  };
  // Every category stays the same between consecutive starts and ends of stretches. Each
  // tier's times come in order when its stretches follow each other, as they usually do: then
  // the tiers' lists are merged rather than sorted together.
  std::vector<double> changes{start};
  std::vector<double> tierChanges;
  std::vector<double> merged;
  bool inOrder = true;
  for (const std::vector<Stretch>& stretches : tiers) {
    tierChanges.clear();
    for (const Stretch& stretch : stretches) {
      for (const double time : {stretch.start, stretch.end}) {
        if (time > start && time < end) tierChanges.push_back(time);
      }
    }
    inOrder = inOrder && std::is_sorted(tierChanges.begin(), tierChanges.end());
    if (!inOrder) {
      changes.insert(changes.end(), tierChanges.begin(), tierChanges.end());
      continue;
    }
    merged.clear();
    std::merge(changes.begin(), changes.end(), tierChanges.begin(), tierChanges.end(),
               std::back_inserter(merged));
    changes.swap(merged);
  }
  changes.push_back(end);
  if (!inOrder) std::sort(changes.begin(), changes.end());
  changes.erase(std::unique(changes.begin(), changes.end()), changes.end());
  std::vector<CategoryWalk> walks;
  walks.reserve(tiers.size());
  for (const std::vector<Stretch>& stretches : tiers) walks.emplace_back(stretches, none);
  std::vector<std::size_t> counts(tally.categories());
  std::size_t from = 0;
  for (std::size_t i = 0; i + 1 < changes.size(); ++i) {
    const std::size_t to = firstSampleFrom(changes[i + 1]);
    if (to > from) {
      std::fill(counts.begin(), counts.end(), 0);
      for (CategoryWalk& walk : walks) ++counts[walk.at(changes[i])];
      tally.add(counts, to - from);
    }
    from = to;
  }
}

/// The flags of the first annotation's AS-units that every other annotation matches, as each
/// annotator gave them.
void tallyUnitFlags(const std::vector<const TierItems*>& annotations, double tolerance,
                    CategoryTally& tally) {
  const std::size_t k = annotations.size();
  if (k == 0) return;
  const std::vector<std::size_t> rows = flagsOfUnitsAllMatch(annotations, tolerance);
  std::vector<std::size_t> counts(tally.categories());
  for (std::size_t at = 0; at + k <= rows.size(); at += k) {
    std::fill(counts.begin(), counts.end(), 0);
    for (std::size_t f = 0; f < k; ++f) ++counts[rows[at + f]];
    tally.add(counts);
  }
}

}  // namespace

CategoryTally tallyOfPairs(const Confusion& counts) {
  CategoryTally tally(2, counts.categories());
  std::vector<std::size_t> perCategory(counts.categories(), 0);
  for (std::size_t a = 0; a < counts.categories(); ++a) {
    for (std::size_t b = 0; b < counts.categories(); ++b) {
      const std::size_t times = counts.at(a, b);
      if (times == 0) continue;
      ++perCategory[a];
      ++perCategory[b];
      tally.add(perCategory, times);
      perCategory[a] = 0;
      perCategory[b] = 0;
    }
  }
  return tally;
}

RaterTiers compareRaterTiers(const std::vector<const TierItems*>& annotations,
                             const AgreementSettings& settings) {
  RaterTiers result(annotations.size());
  std::vector<std::vector<Stretch>> tiers;
  for (const TierItems* items : annotations) {
    tiers.push_back(stretchesOf(items->PAUS, kPauseCategories - 1));
  }
  tallyAlong(tiers, settings.step, result.pauses);
  tiers.clear();
  for (const TierItems* items : annotations) {
    tiers.push_back(stretchesOf(items->DYSF, kDisfluencyCategories - 1));
  }
  tallyAlong(tiers, settings.step, result.disfluencies);
  tallyUnitFlags(annotations, settings.tolerance, result.unitFlags);
  return result;
}

}  // namespace fluency
