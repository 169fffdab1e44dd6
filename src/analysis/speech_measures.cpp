// SPDX-License-Identifier: MIT
#include "analysis/speech_measures.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace fluency {

namespace {

constexpr std::array<std::string_view, kMeasureCount> kTitles = {
    "1. total response time",
    "2. speech time",
    "3. total number of syllables",
    "4. number of AS-Units",
    "5. number of error-free AS-Units",
    "6. number of AS-units with errors",
    "7. error-free AS-unit ratio",
    "8. number of sentences",
    "9. clause count",
    "10. syntactic complexity",
    "11. silent pause count",
    "12. silent pause time",
    "13. filled pause count",
    "14. filled pause time",
    "15. silent pause count within AS",
    "16. silent pause time within AS",
    "17. silent pause count between AS",
    "18. silent pause time between AS",
    "19. filled pause count within AS",
    "20. filled pause time within AS",
    "21. filled pause count between AS",
    "22. filled pause time between AS",
    "23. speech rate",
    "24. articulation rate",
    "25. mean run length",
    "26. silent pause ratio",
    "27. phonation time ratio",
    "28. silent and filled pause ratio",
    "29. silent pause ratio within AS",
    "30. silent and filled pause ratio within AS",
    "31. ratio of silent pause time between AS to total response time",
    "32. ratio of silent and filled pause time between AS to total response time",
    "33. repeat count",
    "34. reformulation count",
    "35. stutter count",
    "36. self-correction count",
    "37. repeat time",
    "38. reformulation time",
    "39. stutter time",
    "40. self-correction time",
    "41. DYSF time",
    "42. repeat ratio",
    "43. reformulation ratio",
    "44. stutter ratio",
    "45. self-correction ratio",
    "46. DYSF ratio",
    "47. effective syllable count",
    "48. AS-Unit time",
    "49. AS-Unit speech rate",
    "50. sounding count",
    "51. clause AS-Unit count",
    "52. clause AS-Unit time",
    "53. filled pause count within cAS",
    "54. filled pause time within cAS",
    "55. unfilled pause count within cAS",
    "56. unfilled pause time within cAS",
    "57. DM count between AS",
    "58. DM time between AS",
    "59. DM count within AS",
    "60. DM time within AS",
    "61. DM count within cAS",
    "62. DM time within cAS",
    "63. DM count",
    "64. DM time",
};

/// Places many stretches at once with the answers of `inAS`: the first AS-unit in list order
/// whose start is at or before the stretch's start and whose end is at or after its end.
/// Stretches are taken in order of their start while the units that start early enough are
/// entered into a tree over list positions holding each unit's end; the leftmost position
/// whose end reaches the stretch's end is the answer.
class PlacementIndex {
 public:
  explicit PlacementIndex(const std::vector<AsUnit>& units) : units_(units) {
    while (size_ < units.size()) size_ *= 2;
    byStart_.resize(units.size());
    std::iota(byStart_.begin(), byStart_.end(), std::size_t{0});
    std::stable_sort(byStart_.begin(), byStart_.end(),
                     [&](std::size_t a, std::size_t b) { return units[a].minv < units[b].minv; });
  }

  /// The placements of the stretches (minv, maxv), in their order.
  std::vector<Placement> place(const std::vector<Interval>& stretches) {
    std::vector<std::size_t> order(stretches.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return stretches[a].minv < stretches[b].minv;
    });
    std::vector<Placement> result(stretches.size(), Placement::out);
    tree_.assign(2 * size_, -std::numeric_limits<double>::infinity());
    std::size_t entered = 0;
    for (const std::size_t q : order) {
      const Interval& stretch = stretches[q];
      while (entered < byStart_.size() && units_[byStart_[entered]].minv <= stretch.minv) {
        enter(byStart_[entered++]);
      }
      const std::size_t first = leftmostReaching(stretch.maxv);
      if (first < units_.size()) {
        result[q] = units_[first].clauseFlag == 'Y' ? Placement::cin : Placement::in;
      }
    }
    return result;
  }

 private:
  void enter(std::size_t position) {
    std::size_t node = size_ + position;
    tree_[node] = units_[position].maxv;
    for (node /= 2; node >= 1; node /= 2)
      tree_[node] = std::max(tree_[2 * node], tree_[2 * node + 1]);
  }

  std::size_t leftmostReaching(double end) const {
    if (units_.empty() || !(tree_[1] >= end)) return units_.size();
    std::size_t node = 1;
    while (node < size_) node = tree_[2 * node] >= end ? 2 * node : 2 * node + 1;
    return node - size_;
  }

  const std::vector<AsUnit>& units_;
  std::size_t size_ = 1;
  std::vector<double> tree_;  // max of the entered units' ends over each range of positions
  std::vector<std::size_t> byStart_;
};

/// A sum that starts from the integer 0: it stays the integer 0 while nothing is added.
struct SumFromZero {
  bool added = false;
  double sum = 0.0;
  void add(double term) {
    sum += term;
    added = true;
  }
  MeasureValue value() const { return added ? MeasureValue(sum) : MeasureValue(std::int64_t{0}); }
};

/// Pauses of one category, with their placements.
struct PlacedPauses {
  std::vector<Interval> stretches;
  std::vector<Placement> placements;

  std::int64_t count(bool withinAs, bool withinCas, bool between) const {
    std::int64_t n = 0;
    for (const Placement p : placements) n += selected(p, withinAs, withinCas, between);
    return n;
  }
  double time(bool withinAs, bool withinCas, bool between) const {
    double sum = 0.0;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
      if (selected(placements[i], withinAs, withinCas, between)) {
        sum += stretches[i].maxv - stretches[i].minv;
      }
    }
    return sum;
  }
  SumFromZero total() const {
    SumFromZero sum;
    for (const Interval& s : stretches) sum.add(s.maxv - s.minv);
    return sum;
  }

 private:
  static bool selected(Placement p, bool withinAs, bool withinCas, bool between) {
    switch (p) {
      case Placement::cin:
        return withinAs || withinCas;
      case Placement::in:
        return withinAs;
      case Placement::out:
        return between;
    }
    return false;
  }
};

double durationSum(const std::vector<Interval>& list) {
  double sum = 0.0;
  for (const Interval& i : list) sum += i.maxv - i.minv;
  return sum;
}

double asDouble(const MeasureValue& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  return std::get<double>(v);
}

/// numerator / denominator × scale, dividing first; "N/A" for a zero denominator.
MeasureValue scaledQuotient(double numerator, double denominator, double scale) {
  if (denominator == 0.0) return NotAvailable{};
  return numerator / denominator * scale;
}

}  // namespace

const std::array<std::string_view, kMeasureCount>& measureTitles() { return kTitles; }

bool inside(double point, const Interval& intvl) {
  return intvl.minv <= point && point <= intvl.maxv;
}

bool withinSounding(double point, const std::vector<PauseEntry>& tier) {
  return std::any_of(tier.begin(), tier.end(), [point](const PauseEntry& e) {
    return e.category == PauseCategory::sounding && inside(point, {e.minv, e.maxv});
  });
}

bool insideDYSFinterval(double point, const std::vector<Interval>& DYSF) {
  return std::any_of(DYSF.begin(), DYSF.end(),
                     [point](const Interval& i) { return inside(point, i); });
}

bool isInside(double int1, double int2, const AsUnit& asunit) {
  return int1 >= asunit.minv && int2 <= asunit.maxv;
}

Placement inAS(double int1, double int2, const std::vector<AsUnit>& tier3) {
  for (const AsUnit& unit : tier3) {
    if (isInside(int1, int2, unit)) return unit.clauseFlag == 'Y' ? Placement::cin : Placement::in;
  }
  return Placement::out;
}

Result<Measures> computeMeasures(const TierContents& tiers, MeasureDetails* details) {
  // Counted as spoken: syllables in a sounding stretch; not effective: syllables in a
  // disfluency, counted once however many disfluencies hold them.
  const CoverIndex soundingCover(
      tiers.PAUS, [](const PauseEntry& e) { return e.category == PauseCategory::sounding; });
  const CoverIndex disfluencyCover(tiers.DYSF, [](const Interval&) { return true; });
  std::int64_t moras = 0;
  std::int64_t badmoras = 0;
  for (const double p : tiers.SYLL) {
    const bool spoken = soundingCover.covers(p);
    const bool disfluent = disfluencyCover.covers(p);
    moras += spoken;
    badmoras += disfluent;
    if (details != nullptr) {
      details->spoken.push_back(spoken);
      details->disfluent.push_back(disfluent);
    }
  }

  SumFromZero speechTime;
  std::int64_t soundingCount = 0;
  PlacedPauses unfilledp;
  PlacedPauses filledp;
  PlacedPauses dm;
  for (const PauseEntry& e : tiers.PAUS) {
    switch (e.category) {
      case PauseCategory::sounding:
        speechTime.add(e.maxv - e.minv);
        ++soundingCount;
        break;
      case PauseCategory::silent:
        unfilledp.stretches.push_back({e.minv, e.maxv});
        break;
      case PauseCategory::fp:
        filledp.stretches.push_back({e.minv, e.maxv});
        break;
      case PauseCategory::dm:
        dm.stretches.push_back({e.minv, e.maxv});
        break;
    }
  }

  const double SC_time = durationSum(tiers.SC);
  const double RP_time = durationSum(tiers.RP);
  const double RF_time = durationSum(tiers.RF);
  const double ST_time = durationSum(tiers.ST);
  const double DYSF_time = SC_time + RP_time + RF_time + ST_time;

  double ASUNIT_time = 0.0;
  double cASUNIT_time = 0.0;
  for (const AsUnit& unit : tiers.ASUN) {
    ASUNIT_time += unit.maxv - unit.minv;
    if (unit.clauseFlag == 'Y') cASUNIT_time += unit.maxv - unit.minv;
  }
  const std::int64_t effective_mora_count = moras - badmoras;
  if (ASUNIT_time == 0.0) {
    return Diagnostic{{}, 0, "No AS-UNIT found."};
  }

  PlacementIndex placementIndex(tiers.ASUN);
  for (PlacedPauses* pauses : {&unfilledp, &filledp, &dm}) {
    pauses->placements = placementIndex.place(pauses->stretches);
  }
  if (details != nullptr) {
    // Back to PAUS order: each category's placements are in the order of its entries.
    std::size_t next[3] = {0, 0, 0};
    const PlacedPauses* byCategory[3] = {&unfilledp, &filledp, &dm};
    for (const PauseEntry& e : tiers.PAUS) {
      if (e.category == PauseCategory::sounding) {
        details->placement.push_back(Placement::out);
        continue;
      }
      const auto c = static_cast<std::size_t>(e.category) - 1;
      details->placement.push_back(byCategory[c]->placements[next[c]++]);
    }
  }

  // Without any PAUS entry there is no total response time: it and every measure that
  // divides by it are "N/A". A zero time is written as it is; only the quotients go.
  const bool haveTrt = !tiers.PAUS.empty();
  const double trt = haveTrt ? tiers.PAUS.back().maxv : 0.0;
  const auto perTrt = [&](double numerator, double scale) -> MeasureValue {
    if (!haveTrt) return NotAvailable{};
    return scaledQuotient(numerator, trt, scale);
  };

  const auto ASunit_count = static_cast<std::int64_t>(tiers.ASUN.size());
  const SumFromZero unfilledTime = unfilledp.total();
  const SumFromZero filledTime = filledp.total();
  const SumFromZero dmTime = dm.total();
  const double speech_time = asDouble(speechTime.value());
  const double total_unfilled_pause_time = asDouble(unfilledTime.value());
  const double total_filled_pause_time = asDouble(filledTime.value());
  const double unfilledWithinAs = unfilledp.time(true, false, false);
  const double unfilledBetweenAs = unfilledp.time(false, false, true);
  const double filledWithinAs = filledp.time(true, false, false);
  const double filledBetweenAs = filledp.time(false, false, true);
  const auto moraCount = static_cast<double>(moras);

  Measures m;
  m[0] = haveTrt ? MeasureValue(trt) : MeasureValue(NotAvailable{});
  m[1] = speechTime.value();
  m[2] = moras;
  m[3] = ASunit_count;
  m[4] = tiers.correct_ASunit_count;
  m[5] = tiers.incorrect_ASunit_count;
  m[6] = scaledQuotient(
      static_cast<double>(tiers.correct_ASunit_count),
      static_cast<double>(tiers.correct_ASunit_count + tiers.incorrect_ASunit_count), 100);
  m[7] = tiers.SENT_count;
  m[8] = tiers.clause_count;
  m[9] = tiers.calculate_complexity ? MeasureValue(static_cast<double>(tiers.clause_count) /
                                                   static_cast<double>(ASunit_count))
                                    : MeasureValue(std::int64_t{0});
  m[10] = static_cast<std::int64_t>(unfilledp.stretches.size());
  m[11] = unfilledTime.value();
  m[12] = static_cast<std::int64_t>(filledp.stretches.size());
  m[13] = filledTime.value();
  m[14] = unfilledp.count(true, false, false);
  m[15] = unfilledWithinAs;
  m[16] = unfilledp.count(false, false, true);
  m[17] = unfilledBetweenAs;
  m[18] = filledp.count(true, false, false);
  m[19] = filledWithinAs;
  m[20] = filledp.count(false, false, true);
  m[21] = filledBetweenAs;
  m[22] = perTrt(moraCount, 60);
  m[23] = scaledQuotient(moraCount, speech_time + total_filled_pause_time, 60);
  m[24] = soundingCount == 0 ? MeasureValue(NotAvailable{})
                             : MeasureValue(moraCount / static_cast<double>(soundingCount));
  m[25] = perTrt(total_unfilled_pause_time, 100);
  m[26] = perTrt(speech_time, 100);
  m[27] = perTrt(total_unfilled_pause_time + total_filled_pause_time, 100);
  m[28] = perTrt(unfilledWithinAs, 100);
  m[29] = perTrt(unfilledWithinAs + filledWithinAs, 100);
  m[30] = perTrt(unfilledBetweenAs, 100);
  m[31] = perTrt(unfilledBetweenAs + filledBetweenAs, 100);
  m[32] = tiers.RP_count;
  m[33] = tiers.RF_count;
  m[34] = tiers.ST_count;
  m[35] = tiers.SC_count;
  m[36] = RP_time;
  m[37] = RF_time;
  m[38] = ST_time;
  m[39] = SC_time;
  m[40] = DYSF_time;
  m[41] = perTrt(RP_time, 100);
  m[42] = perTrt(RF_time, 100);
  m[43] = perTrt(ST_time, 100);
  m[44] = perTrt(SC_time, 100);
  m[45] = perTrt(DYSF_time, 100);
  m[46] = effective_mora_count;
  m[47] = ASUNIT_time;
  m[48] = static_cast<double>(effective_mora_count) / ASUNIT_time * 60;
  m[49] = soundingCount;
  m[50] = tiers.clause_ASunit_count;
  m[51] = cASUNIT_time;
  m[52] = filledp.count(false, true, false);
  m[53] = filledp.time(false, true, false);
  m[54] = unfilledp.count(false, true, false);
  m[55] = unfilledp.time(false, true, false);
  m[56] = dm.count(false, false, true);
  m[57] = dm.time(false, false, true);
  m[58] = dm.count(true, false, false);
  m[59] = dm.time(true, false, false);
  m[60] = dm.count(false, true, false);
  m[61] = dm.time(false, true, false);
  m[62] = static_cast<std::int64_t>(dm.stretches.size());
  m[63] = dmTime.value();
  return m;
}

}  // namespace fluency
