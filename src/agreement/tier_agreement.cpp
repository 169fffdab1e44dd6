// SPDX-License-Identifier: MIT
#include "agreement/tier_agreement.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace fluency {

namespace {

// Times are written to the millisecond or finer, so that a difference of exactly the
// tolerance can come out a hair above it in binary; it still counts as within.
constexpr double kTimeSlack = 1e-9;

/// A stretch of one category along a tier.
struct Stretch {
  double start = 0.0;
  double end = 0.0;
  std::size_t category = 0;
};

/// The names of the categories along a tier: its words in the reader's order, then none.
template <std::size_t N>
constexpr std::array<std::string_view, N + 1> withNone(
    const std::array<std::string_view, N>& words) {
  std::array<std::string_view, N + 1> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = words[i];
  names[N] = "none";
  return names;
}

/// The category of a label's found bits: the first in the reader's order, or none (the last).
std::size_t firstFound(std::uint8_t found, std::size_t none) {
  if (found == 0) return none;
  return static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
}

/// The stretches of a PAUS or DYSF tier, in time order.
std::vector<Stretch> stretchesOf(const std::vector<LabelledItem>& items, std::size_t none) {
  std::vector<Stretch> stretches;
  stretches.reserve(items.size());
  for (const LabelledItem& item : items) {
    stretches.push_back({item.start, item.end, firstFound(item.found, none)});
  }
  // A tier comes in time order unless it was made by hand.
  const auto earlier = [](const Stretch& x, const Stretch& y) { return x.start < y.start; };
  if (!std::is_sorted(stretches.begin(), stretches.end(), earlier)) {
    std::stable_sort(stretches.begin(), stretches.end(), earlier);
  }
  return stretches;
}

/// The category at each sample time, in order: the stretch that holds it, its start included
/// and its end not (so a sample on a boundary takes the later stretch), else none.
class CategoryWalk {
 public:
  CategoryWalk(const std::vector<Stretch>& stretches, std::size_t none)
      : stretches_(stretches), none_(none) {}
  std::size_t at(double time) {
    while (next_ < stretches_.size() && stretches_[next_].end <= time) ++next_;
    if (next_ < stretches_.size() && stretches_[next_].start <= time) {
      return stretches_[next_].category;
    }
    return none_;
  }

 private:
  const std::vector<Stretch>& stretches_;
  std::size_t none_;
  std::size_t next_ = 0;
};

/// Samples both tiers at the middle of each step along the time span they share: the counts of
/// the samples by the category of each.
/// A differing stretch: where A has category a and B category b.
struct Difference {
  double start = 0.0;
  double end = 0.0;
  std::size_t a = 0;
  std::size_t b = 0;
};

Confusion compareAlong(const std::vector<Stretch>& stretchesA,
                       const std::vector<Stretch>& stretchesB, std::size_t categories, double step,
                       std::vector<Difference>* differences = nullptr) {
  Confusion counts(categories);
  if (stretchesA.empty() || stretchesB.empty()) return counts;
  const std::size_t none = categories - 1;
  const auto extent = [](const std::vector<Stretch>& stretches) {
    double end = stretches.front().end;
    for (const Stretch& stretch : stretches) end = std::max(end, stretch.end);
    return end;
  };
  const double start = std::max(stretchesA.front().start, stretchesB.front().start);
  const double end = std::min(extent(stretchesA), extent(stretchesB));
  if (!(end > start)) return counts;
  // A span of whole steps gives that many samples, whatever the binary rounding of the step.
  // A span too long to sample (absurd times, such as 1e300 s) gives none: past 2^40 samples
  // the sample times no longer lie a step apart, and the count would not fit its type.
  constexpr double kMostSamples = 1099511627776.0;
  const double wholeSteps = std::floor((end - start) / step + 1e-9);
  if (!(wholeSteps <= kMostSamples)) return counts;
  const auto samples = static_cast<std::size_t>(wholeSteps);
  const auto sampleTime = [&](std::size_t k) {
    return start + (static_cast<double>(k) + 0.5) * step;
  };
  // The index of the first sample at or after time: estimated, then settled on the sample
  // times themselves, so that each sample is counted where it lies.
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
  // Both categories stay the same between consecutive starts and ends of stretches, so the
  // samples are counted a piece at a time rather than one by one.
  const auto changesOf = [&](const std::vector<Stretch>& stretches) {
    std::vector<double> times;
    times.reserve(2 * stretches.size());
    for (const Stretch& stretch : stretches) {
      for (const double time : {stretch.start, stretch.end}) {
        if (time > start && time < end) times.push_back(time);
      }
    }
    // Intervals that follow each other give their times in order already.
    if (!std::is_sorted(times.begin(), times.end())) std::sort(times.begin(), times.end());
    return times;
  };
  const std::vector<double> changesA = changesOf(stretchesA);
  const std::vector<double> changesB = changesOf(stretchesB);
  std::vector<double> changes;
  changes.reserve(changesA.size() + changesB.size() + 2);
  changes.push_back(start);
  std::merge(changesA.begin(), changesA.end(), changesB.begin(), changesB.end(),
             std::back_inserter(changes));
  changes.push_back(end);
  changes.erase(std::unique(changes.begin(), changes.end()), changes.end());
  CategoryWalk walkA(stretchesA, none);
  CategoryWalk walkB(stretchesB, none);
  std::size_t from = 0;
  for (std::size_t i = 0; i + 1 < changes.size(); ++i) {
    const std::size_t to = firstSampleFrom(changes[i + 1]);
    if (to > from) {
      const std::size_t categoryA = walkA.at(changes[i]);
      const std::size_t categoryB = walkB.at(changes[i]);
      counts.add(categoryA, categoryB, to - from);
      if (differences != nullptr && categoryA != categoryB) {
        if (!differences->empty() && differences->back().end == changes[i] &&
            differences->back().a == categoryA && differences->back().b == categoryB) {
          differences->back().end = changes[i + 1];
        } else {
          differences->push_back({changes[i], changes[i + 1], categoryA, categoryB});
        }
      }
    }
    from = to;
  }
  return counts;
}

/// The times inside the tier where its category changes (its outer ends are no boundaries).
std::vector<double> categoryBoundaries(const std::vector<Stretch>& stretches, std::size_t none) {
  std::vector<double> boundaries;
  for (std::size_t i = 1; i < stretches.size(); ++i) {
    const Stretch& before = stretches[i - 1];
    const Stretch& stretch = stretches[i];
    if (stretch.start > before.end) {
      // A gap holds no category.
      if (before.category != none) boundaries.push_back(before.end);
      if (stretch.category != none) boundaries.push_back(stretch.start);
    } else if (stretch.category != before.category) {
      boundaries.push_back(stretch.start);
    }
  }
  return boundaries;
}

/// The starts and ends of the counted items whose times were read; a time two items share
/// counts once.
std::vector<double> countedEnds(const std::vector<LabelledItem>& items) {
  std::vector<double> ends;
  for (const LabelledItem& item : items) {
    if (!item.counted || !item.timesRead) continue;
    ends.push_back(item.start);
    ends.push_back(item.end);
  }
  if (!std::is_sorted(ends.begin(), ends.end())) std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  return ends;
}

/// No partner: a unit that no unit of the other annotation matches.
constexpr std::size_t kNoPartner = static_cast<std::size_t>(-1);

/// An AS-unit as the comparison sees it.
struct Unit {
  double start = 0.0;
  double end = 0.0;
  std::size_t flag = 2;  ///< 0 error-free, 1 with errors, 2 neither, 3 both
  int clauses = -1;      ///< the label's last digit, or -1
};

/// The error flag of an AS-unit from the reader's two flags, which the table counts apart.
std::size_t errorFlagOf(const LabelledItem& item) {
  if (item.errorFree) return item.withErrors ? 3 : 0;
  return item.withErrors ? 1 : 2;
}

std::vector<Unit> unitsOf(const std::vector<LabelledItem>& items) {
  std::vector<Unit> units;
  for (const LabelledItem& item : items) {
    if (!item.counted) continue;
    units.push_back({item.start, item.end, errorFlagOf(item), item.clauses});
  }
  std::stable_sort(units.begin(), units.end(),
                   [](const Unit& x, const Unit& y) { return x.start < y.start; });
  return units;
}

bool within(double x, double y, double tolerance) {
  return std::abs(x - y) <= tolerance + kTimeSlack;
}

/// The least of the values held at positions 0 to n - 1 over a range of positions, with
/// values dropped one at a time; each step takes a time of log n.
class LeastValueTree {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  explicit LeastValueTree(const std::vector<std::size_t>& values)
      : size_(values.size()), nodes_(2 * values.size(), kNone) {
    std::copy(values.begin(), values.end(), nodes_.begin() + static_cast<std::ptrdiff_t>(size_));
    for (std::size_t i = size_; i-- > 1;) nodes_[i] = std::min(nodes_[2 * i], nodes_[2 * i + 1]);
  }

  void drop(std::size_t position) {
    std::size_t i = position + size_;
    nodes_[i] = kNone;
    for (i /= 2; i >= 1; i /= 2) nodes_[i] = std::min(nodes_[2 * i], nodes_[2 * i + 1]);
  }

  /// The least value at the positions from to before to, or kNone.
  std::size_t least(std::size_t from, std::size_t to) const {
    std::size_t found = kNone;
    for (from += size_, to += size_; from < to; from /= 2, to /= 2) {
      if ((from & 1) != 0) found = std::min(found, nodes_[from++]);
      if ((to & 1) != 0) found = std::min(found, nodes_[--to]);
    }
    return found;
  }

 private:
  std::size_t size_;
  std::vector<std::size_t> nodes_;
};

/// Matches AS-units whose starts and ends both lie within the tolerance, one to one in time
/// order: for each unit of A, the place of its partner in B, or kNoPartner. Each unit of A, in
/// order of start, takes the first free unit of B (in order of start) that matches it; B's
/// units are found by their ends in a tree of their places, so that many units sharing a start
/// take a time of n log n, not n squared.
std::vector<std::size_t> partnersOf(const std::vector<Unit>& unitsA,
                                    const std::vector<Unit>& unitsB, double tolerance) {
  std::vector<std::size_t> partners(unitsA.size(), kNoPartner);
  // B's places in order of end, and where each place stands in that order; a unit whose end
  // is not a number matches nothing and stays out.
  std::vector<std::size_t> byEnd;
  byEnd.reserve(unitsB.size());
  for (std::size_t j = 0; j < unitsB.size(); ++j) {
    if (!std::isnan(unitsB[j].end)) byEnd.push_back(j);
  }
  std::stable_sort(byEnd.begin(), byEnd.end(), [&](std::size_t x, std::size_t y) {
    return unitsB[x].end < unitsB[y].end;
  });
  std::vector<std::size_t> rankOf(unitsB.size(), LeastValueTree::kNone);
  for (std::size_t rank = 0; rank < byEnd.size(); ++rank) rankOf[byEnd[rank]] = rank;
  LeastValueTree freeUnits(byEnd);
  const double reach = tolerance + kTimeSlack;
  std::size_t first = 0;  // B's units before it start too early for every later unit of A
  for (std::size_t i = 0; i < unitsA.size(); ++i) {
    const Unit& unit = unitsA[i];
    while (first < unitsB.size() && unitsB[first].start < unit.start - tolerance - kTimeSlack) {
      if (rankOf[first] != LeastValueTree::kNone) freeUnits.drop(rankOf[first]);
      ++first;
    }
    // The ends within the tolerance of this unit's end, as within() judges them: the
    // difference of two doubles grows with the first, so they stand together in order of end.
    const auto low = std::partition_point(byEnd.begin(), byEnd.end(), [&](std::size_t j) {
      return unitsB[j].end - unit.end < -reach;
    });
    const auto high = std::partition_point(low, byEnd.end(), [&](std::size_t j) {
      return unitsB[j].end - unit.end <= reach;
    });
    const std::size_t j = freeUnits.least(static_cast<std::size_t>(low - byEnd.begin()),
                                          static_cast<std::size_t>(high - byEnd.begin()));
    if (j == LeastValueTree::kNone || !(unitsB[j].start <= unit.start + tolerance + kTimeSlack)) {
      continue;
    }
    freeUnits.drop(rankOf[j]);
    partners[i] = j;
  }
  return partners;
}

/// Matches the AS-units of a and b (partnersOf) and compares the flags and clause digits of the
/// matched ones.
void compareUnits(const std::vector<LabelledItem>& a, const std::vector<LabelledItem>& b,
                  double tolerance, TierAgreement& result,
                  std::vector<Disagreement>* disagreements) {
  static constexpr const char* kFlagNames[] = {"error-free", "with errors", "no flag",
                                               "error-free and with errors"};
  static_assert(std::size(kFlagNames) == kErrorFlags);
  const auto clauseText = [](int clauses) {
    return clauses < 0 ? std::string("none") : std::to_string(clauses);
  };
  const std::vector<Unit> unitsA = unitsOf(a);
  const std::vector<Unit> unitsB = unitsOf(b);
  const std::vector<std::size_t> partners = partnersOf(unitsA, unitsB, tolerance);
  for (std::size_t i = 0; i < unitsA.size(); ++i) {
    if (partners[i] == kNoPartner) continue;
    const Unit& unit = unitsA[i];
    const Unit& partner = unitsB[partners[i]];
    ++result.unitsMatched;
    result.unitErrors.add(unit.flag, partner.flag);
    if (unit.clauses == partner.clauses) ++result.clausesSame;
    if (disagreements != nullptr && unit.flag != partner.flag) {
      disagreements->push_back({unit.start, unit.end,
                                std::string("ASUN flag: A ") + kFlagNames[unit.flag] + ", B " +
                                    kFlagNames[partner.flag]});
    }
    if (disagreements != nullptr && unit.clauses != partner.clauses) {
      disagreements->push_back({unit.start, unit.end,
                                "ASUN clauses: A " + clauseText(unit.clauses) + ", B " +
                                    clauseText(partner.clauses)});
    }
  }
}

/// The spans of the pauses: the PAUS intervals whose category (the first of their words in the
/// reader's order, as the samples take it) is one the measures place: silent, fp and dm, not
/// sounding.
std::vector<Interval> pauseSpans(const std::vector<LabelledItem>& items) {
  constexpr std::size_t kNoPause = kPauseCategories - 1;
  std::vector<Interval> spans;
  for (const LabelledItem& item : items) {
    const std::size_t category = firstFound(item.found, kNoPause);
    if (category != kNoPause && kPauseCategoryTable[category].placed) {
      spans.push_back({item.start, item.end});
    }
  }
  return spans;
}

/// The spans of the counted AS-units.
std::vector<Interval> unitSpans(const std::vector<LabelledItem>& items) {
  std::vector<Interval> spans;
  for (const LabelledItem& item : items) {
    if (item.counted) spans.push_back({item.start, item.end});
  }
  return spans;
}

}  // namespace

void PointMatch::add(const PointMatch& other) {
  matched += other.matched;
  onlyA += other.onlyA;
  onlyB += other.onlyB;
  offsetSum += other.offsetSum;
}

Figure PointMatch::f1() const {
  const std::size_t points = 2 * matched + onlyA + onlyB;
  if (points == 0) return std::nullopt;
  return 2.0 * static_cast<double>(matched) / static_cast<double>(points);
}

Figure PointMatch::meanOffset() const {
  if (matched == 0) return std::nullopt;
  return offsetSum / static_cast<double>(matched);
}

void TierAgreement::add(const TierAgreement& other) {
  syllables.add(other.syllables);
  pauses.add(other.pauses);
  pauseBoundaries.add(other.pauseBoundaries);
  unitBoundaries.add(other.unitBoundaries);
  unitsMatched += other.unitsMatched;
  unitErrors.add(other.unitErrors);
  clausesSame += other.clausesSame;
  disfluencies.add(other.disfluencies);
  sentenceBoundaries.add(other.sentenceBoundaries);
  pauseEvents.add(other.pauseEvents);
  unitEvents.add(other.unitEvents);
}

PointMatch matchSpans(std::vector<Interval> a, std::vector<Interval> b) {
  PointMatch match;
  // A span whose times are not numbers overlaps nothing.
  const auto unreadable = [](const Interval& x) {
    return std::isnan(x.start) || std::isnan(x.end);
  };
  const auto dropUnreadable = [&](std::vector<Interval>& spans) {
    const auto kept = std::remove_if(spans.begin(), spans.end(), unreadable);
    const auto dropped = static_cast<std::size_t>(spans.end() - kept);
    spans.erase(kept, spans.end());
    return dropped;
  };
  match.onlyA = dropUnreadable(a);
  const std::size_t unreadableB = dropUnreadable(b);
  const auto earlier = [](const Interval& x, const Interval& y) {
    return x.start < y.start || (x.start == y.start && x.end < y.end);
  };
  if (!std::is_sorted(a.begin(), a.end(), earlier)) std::sort(a.begin(), a.end(), earlier);
  if (!std::is_sorted(b.begin(), b.end(), earlier)) std::sort(b.begin(), b.end(), earlier);
  const auto overlap = [](const Interval& x, const Interval& y) {
    return std::min(x.end, y.end) > std::max(x.start, y.start);
  };
  // A span of B that ends before a span of A starts ends before every later one of A starts
  // too (spans of one side do not overlap), so it can be passed for good. Of B's spans from
  // there on, the earliest free one that overlaps this span of A is its partner; a span of A
  // overlaps at most the first free span and those after it that start before its end.
  std::vector<bool> taken(b.size(), false);
  std::size_t from = 0;
  for (const Interval& span : a) {
    while (from < b.size() && (taken[from] || !(b[from].end > span.start))) ++from;
    bool found = false;
    for (std::size_t j = from; j < b.size() && b[j].start < span.end; ++j) {
      if (!taken[j] && overlap(span, b[j])) {
        taken[j] = true;
        found = true;
        break;
      }
    }
    if (found) {
      ++match.matched;
    } else {
      ++match.onlyA;
    }
  }
  match.onlyB = b.size() - match.matched + unreadableB;
  return match;
}

std::vector<std::size_t> flagsOfUnitsAllMatch(const std::vector<const TierItems*>& annotations,
                                              double tolerance) {
  std::vector<std::size_t> rows;
  if (annotations.empty()) return rows;
  const std::vector<Unit> first = unitsOf(annotations.front()->ASUN);
  std::vector<std::vector<Unit>> others;
  std::vector<std::vector<std::size_t>> partners;
  for (std::size_t f = 1; f < annotations.size(); ++f) {
    others.push_back(unitsOf(annotations[f]->ASUN));
    partners.push_back(partnersOf(first, others.back(), tolerance));
  }
  for (std::size_t u = 0; u < first.size(); ++u) {
    const bool everyone = std::all_of(partners.begin(), partners.end(),
                                      [u](const auto& found) { return found[u] != kNoPartner; });
    if (!everyone) continue;
    rows.push_back(first[u].flag);
    for (std::size_t f = 0; f < others.size(); ++f) rows.push_back(others[f][partners[f][u]].flag);
  }
  return rows;
}

namespace {

/// The old rule, kept for inputs whose candidate pairs are too many to weigh: taking a's points
/// in time order, each takes the earliest unmatched point of b within the tolerance. It gives
/// the most matches too, but not always the closest ones.
PointMatch matchEarliest(const std::vector<double>& a, const std::vector<double>& b,
                         double tolerance,
                         std::pair<std::vector<double>, std::vector<double>>* unmatched) {
  PointMatch match;
  std::size_t j = 0;
  for (const double point : a) {
    // A point of B too early for this point of A is too early for every later one too.
    while (j < b.size() && b[j] < point && !within(b[j], point, tolerance)) {
      ++match.onlyB;
      if (unmatched != nullptr) unmatched->second.push_back(b[j]);
      ++j;
    }
    if (j < b.size() && within(b[j], point, tolerance)) {
      ++match.matched;
      match.offsetSum += std::abs(b[j] - point);
      ++j;
    } else {
      ++match.onlyA;
      if (unmatched != nullptr) unmatched->first.push_back(point);
    }
  }
  match.onlyB += b.size() - j;
  if (unmatched != nullptr)
    unmatched->second.insert(unmatched->second.end(), b.begin() + static_cast<std::ptrdiff_t>(j),
                             b.end());
  return match;
}

/// The most candidate pairs (point of A, point of B within the tolerance) weighed one by one;
/// beyond it (a tier of thousands of points crowded within the tolerance) the earliest-fit rule
/// decides.
constexpr std::size_t kMostCandidateCells = std::size_t{1} << 25;

/// A partial matching's worth: more matches first, then the smaller sum of distances.
struct MatchScore {
  std::size_t matches = 0;
  double cost = 0.0;
  bool betterThan(const MatchScore& other) const {
    return matches != other.matches ? matches > other.matches : cost < other.cost;
  }
};

}  // namespace

PointMatch matchPoints(std::vector<double> a, std::vector<double> b, double tolerance,
                       std::pair<std::vector<double>, std::vector<double>>* unmatched) {
  // Points usually come in time order already.
  if (!std::is_sorted(a.begin(), a.end())) std::sort(a.begin(), a.end());
  if (!std::is_sorted(b.begin(), b.end())) std::sort(b.begin(), b.end());
  // Where no point has two candidates within the tolerance (points further apart than twice
  // the tolerance, as syllables usually are), the pairs are fixed and the earliest-fit rule
  // finds them all without weighing anything.
  {
    bool crowded = false;
    std::size_t low = 0;
    std::size_t previousHigh = 0;
    for (std::size_t i = 0; i < a.size() && !crowded; ++i) {
      while (low < b.size() && b[low] < a[i] && !within(b[low], a[i], tolerance)) ++low;
      std::size_t high = low;
      while (high < b.size() && (b[high] <= a[i] || within(b[high], a[i], tolerance))) ++high;
      crowded = high - low > 1 || (i > 0 && low < previousHigh && high > low);
      previousHigh = high;
    }
    if (!crowded) return matchEarliest(a, b, tolerance, unmatched);
  }
  // On a line an optimal matching never crosses, so it is found by walking both lists in order:
  // best(i, j) is the best matching of a's first i points with b's first j. Only the j whose
  // last point of b lies within the tolerance of a[i - 1] need a cell of their own (the band
  // [first[i], last[i]]); outside it best(i, j) is a neighbour's value.
  const std::size_t n = a.size();
  // Each thread keeps its working lists from call to call: emptied, not freed.
  thread_local std::vector<std::size_t> first;
  thread_local std::vector<std::size_t> last;
  thread_local std::vector<std::size_t> rowAt;
  thread_local std::vector<std::uint8_t> choice;
  thread_local std::vector<MatchScore> previous;
  thread_local std::vector<MatchScore> current;
  first.assign(n + 1, 0);
  last.assign(n + 1, 0);
  rowAt.assign(n + 2, 0);
  std::size_t low = 0;
  std::size_t high = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    const double point = a[i - 1];
    while (low < b.size() && b[low] < point && !within(b[low], point, tolerance)) ++low;
    high = std::max(high, low);
    while (high < b.size() && (b[high] <= point || within(b[high], point, tolerance))) ++high;
    first[i] = low;
    last[i] = high;
    rowAt[i + 1] = rowAt[i] + (high - low + 1);
    if (rowAt[i + 1] > kMostCandidateCells) return matchEarliest(a, b, tolerance, unmatched);
  }
  // choice: 0 a[i - 1] unmatched, 1 b[j - 1] unmatched, 2 the two matched.
  choice.assign(rowAt[n + 1], 0);
  previous.clear();
  for (std::size_t i = 1; i <= n; ++i) {
    const auto before = [&](std::size_t j) {
      if (i == 1) return MatchScore{};
      return previous[std::min(j, last[i - 1]) - first[i - 1]];
    };
    current.assign(last[i] - first[i] + 1, MatchScore{});
    current[0] = before(first[i]);
    for (std::size_t j = first[i] + 1; j <= last[i]; ++j) {
      const std::size_t cell = j - first[i];
      MatchScore best = before(j);
      std::uint8_t chosen = 0;
      if (current[cell - 1].betterThan(best)) {
        best = current[cell - 1];
        chosen = 1;
      }
      MatchScore paired = before(j - 1);
      ++paired.matches;
      paired.cost += std::abs(b[j - 1] - a[i - 1]);
      if (paired.betterThan(best)) {
        best = paired;
        chosen = 2;
      }
      current[cell] = best;
      choice[rowAt[i] + cell] = chosen;
    }
    std::swap(previous, current);
  }
  // Back from best(n, size of b), collecting the matching in reverse time order.
  PointMatch match;
  std::vector<double> offsets;
  std::pair<std::vector<double>, std::vector<double>> left;
  std::size_t i = n;
  std::size_t j = b.size();
  while (i > 0 || j > 0) {
    if (i == 0 || j > last[i]) {
      left.second.push_back(b[--j]);
    } else if (j <= first[i] || choice[rowAt[i] + (j - first[i])] == 0) {
      left.first.push_back(a[--i]);
    } else if (choice[rowAt[i] + (j - first[i])] == 1) {
      left.second.push_back(b[--j]);
    } else {
      offsets.push_back(std::abs(b[--j] - a[--i]));
    }
  }
  match.matched = offsets.size();
  match.onlyA = left.first.size();
  match.onlyB = left.second.size();
  for (auto offset = offsets.rbegin(); offset != offsets.rend(); ++offset) {
    match.offsetSum += *offset;
  }
  if (unmatched != nullptr) {
    unmatched->first.insert(unmatched->first.end(), left.first.rbegin(), left.first.rend());
    unmatched->second.insert(unmatched->second.end(), left.second.rbegin(), left.second.rend());
  }
  return match;
}

TierAgreement compareTiers(const TierItems& a, const TierItems& b,
                           const AgreementSettings& settings,
                           std::vector<Disagreement>* disagreements) {
  const auto times = [](const std::vector<LabelledItem>& items) {
    std::vector<double> points;
    points.reserve(items.size());
    for (const LabelledItem& item : items) points.push_back(item.start);
    return points;
  };
  // Points of one side only, told as "what: of A only" at each.
  std::pair<std::vector<double>, std::vector<double>> unmatched;
  std::pair<std::vector<double>, std::vector<double>>* keep =
      disagreements != nullptr ? &unmatched : nullptr;
  const auto tellUnmatched = [&](const char* what) {
    if (disagreements == nullptr) return;
    for (const double time : unmatched.first) {
      disagreements->push_back({time, time, std::string(what) + " of A only"});
    }
    for (const double time : unmatched.second) {
      disagreements->push_back({time, time, std::string(what) + " of B only"});
    }
    unmatched.first.clear();
    unmatched.second.clear();
  };
  // Stretches of differing categories, told with the names of both.
  std::vector<Difference> differences;
  const auto tellDifferences = [&](std::string_view tier, const std::string_view* names) {
    for (const Difference& difference : differences) {
      disagreements->push_back({difference.start, difference.end,
                                std::string(tier) + ": A " + std::string(names[difference.a]) +
                                    ", B " + std::string(names[difference.b])});
    }
    differences.clear();
  };
  std::vector<Difference>* keepDifferences = disagreements != nullptr ? &differences : nullptr;

  const double tolerance = settings.tolerance;
  TierAgreement result;
  result.syllables = matchPoints(times(a.SYLL), times(b.SYLL), tolerance, keep);
  tellUnmatched("SYLL: a syllable");
  constexpr std::size_t kNoPause = kPauseCategories - 1;
  const std::vector<Stretch> pausesA = stretchesOf(a.PAUS, kNoPause);
  const std::vector<Stretch> pausesB = stretchesOf(b.PAUS, kNoPause);
  result.pauses = compareAlong(pausesA, pausesB, kPauseCategories, settings.step, keepDifferences);
  if (disagreements != nullptr) {
    static constexpr auto kPauseNames = withNone(kPauseWords);
    tellDifferences(tierName(AnnotationTier::PAUS), kPauseNames.data());
  }
  result.pauseBoundaries = matchPoints(categoryBoundaries(pausesA, kNoPause),
                                       categoryBoundaries(pausesB, kNoPause), tolerance, keep);
  tellUnmatched("PAUS: a boundary");
  result.unitBoundaries = matchPoints(countedEnds(a.ASUN), countedEnds(b.ASUN), tolerance, keep);
  tellUnmatched("ASUN: a boundary");
  compareUnits(a.ASUN, b.ASUN, tolerance, result, disagreements);
  result.pauseEvents = matchSpans(pauseSpans(a.PAUS), pauseSpans(b.PAUS));
  result.unitEvents = matchSpans(unitSpans(a.ASUN), unitSpans(b.ASUN));
  constexpr std::size_t kNoCode = kDisfluencyCategories - 1;
  result.disfluencies = compareAlong(stretchesOf(a.DYSF, kNoCode), stretchesOf(b.DYSF, kNoCode),
                                     kDisfluencyCategories, settings.step, keepDifferences);
  if (disagreements != nullptr) {
    static constexpr auto kCodeNames = withNone(kDisfluencyCodes);
    tellDifferences(tierName(AnnotationTier::DYSF), kCodeNames.data());
  }
  result.sentenceBoundaries =
      matchPoints(countedEnds(a.SENT), countedEnds(b.SENT), tolerance, keep);
  tellUnmatched("SENT: a boundary");
  if (disagreements != nullptr) {
    std::stable_sort(
        disagreements->begin(), disagreements->end(),
        [](const Disagreement& x, const Disagreement& y) { return x.start < y.start; });
  }
  return result;
}

}  // namespace fluency
