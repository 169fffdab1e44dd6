// SPDX-License-Identifier: MIT
#include "analysis/speech_measures.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace fluency {

namespace {

/// Places many stretches at once with the answers of `inAS` (the plain scan in
/// tests/containment_reference.h): the first AS-unit in list order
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
                     [&](std::size_t a, std::size_t b) { return units[a].start < units[b].start; });
  }

  /// The placements of the stretches (start, end), in their order; with units given, also
  /// the index in the AS-unit list of the unit that places each (kNoUnit where none does).
  std::vector<Placement> place(const std::vector<Interval>& stretches,
                               std::vector<std::size_t>* units = nullptr) {
    std::vector<std::size_t> order(stretches.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return stretches[a].start < stretches[b].start;
    });
    std::vector<Placement> result(stretches.size(), Placement::betweenUnits);
    if (units != nullptr) units->assign(stretches.size(), kNoUnit);
    tree_.assign(2 * size_, -std::numeric_limits<double>::infinity());
    std::size_t entered = 0;
    for (const std::size_t q : order) {
      const Interval& stretch = stretches[q];
      while (entered < byStart_.size() && units_[byStart_[entered]].start <= stretch.start) {
        enter(byStart_[entered++]);
      }
      const std::size_t first = leftmostReaching(stretch.end);
      if (first < units_.size()) {
        result[q] =
            units_[first].isClauseUnit ? Placement::withinClauseUnit : Placement::withinUnit;
        if (units != nullptr) (*units)[q] = first;
      }
    }
    return result;
  }

 private:
  void enter(std::size_t position) {
    std::size_t node = size_ + position;
    tree_[node] = units_[position].end;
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

/// The pauses that a measure takes by placement: within AS takes those within any AS-unit,
/// within cAS those within a clause AS-unit only, between AS those between AS-units.
enum class Span { withinAS, withinCAS, betweenAS };

bool selects(Span span, Placement p) {
  switch (span) {
    case Span::withinAS:
      return p == Placement::withinUnit || p == Placement::withinClauseUnit;
    case Span::withinCAS:
      return p == Placement::withinClauseUnit;
    case Span::betweenAS:
      return p == Placement::betweenUnits;
  }
  return false;
}

/// Pauses of one category, with their placements.
struct PlacedPauses {
  std::vector<Interval> stretches;
  std::vector<Placement> placements;
  std::vector<std::size_t> units;  ///< the AS-unit of each, when the details are asked for

  std::int64_t count(Span span) const {
    std::int64_t n = 0;
    for (const Placement p : placements) n += selects(span, p);
    return n;
  }
  double time(Span span) const {
    double sum = 0.0;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
      if (selects(span, placements[i])) sum += stretches[i].end - stretches[i].start;
    }
    return sum;
  }
  SumFromZero total() const {
    SumFromZero sum;
    for (const Interval& s : stretches) sum.add(s.end - s.start);
    return sum;
  }
};

double durationSum(const std::vector<Interval>& list) {
  double sum = 0.0;
  for (const Interval& i : list) sum += i.end - i.start;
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

/// Answers "does any of these intervals contain the point?" in logarithmic time, with the
/// same closed ends as `inside`: sorted by start, each start paired with the latest end so far.
class CoverIndex {
 public:
  template <typename Entry, typename Keep>
  CoverIndex(const std::vector<Entry>& entries, Keep keep) {
    for (const Entry& e : entries) {
      if (keep(e)) spans_.push_back({e.start, e.end});
    }
    std::sort(spans_.begin(), spans_.end(),
              [](const Interval& a, const Interval& b) { return a.start < b.start; });
    double latestEnd = -std::numeric_limits<double>::infinity();
    for (Interval& span : spans_) {
      latestEnd = std::max(latestEnd, span.end);
      span.end = latestEnd;
    }
  }

  bool covers(double point) const {
    // The intervals that start at or before the point; one of them holds it exactly when
    // the latest end among them reaches it.
    const auto after =
        std::upper_bound(spans_.begin(), spans_.end(), point,
                         [](double p, const Interval& span) { return p < span.start; });
    return after != spans_.begin() && (after - 1)->end >= point;
  }

 private:
  std::vector<Interval> spans_;  // start sorted; end is the running maximum of the ends
};

/// What the measures are computed from, gathered from the tiers once: the syllables as
/// judged, the PAUS entries by category with the pauses placed, the AS-units' times and the
/// total response time.
struct MeasureInputs {
  std::int64_t moras = 0;     ///< syllables in a sounding stretch
  std::int64_t badmoras = 0;  ///< syllables in a disfluency
  /// The sum behind speech_time (measure 2): the integer 0 while there is no sounding stretch.
  SumFromZero soundingTimes;
  std::int64_t soundingCount = 0;
  PlacedPauses unfilledp;
  PlacedPauses filledp;
  PlacedPauses dm;
  SumFromZero unfilledTime;
  SumFromZero filledTime;
  SumFromZero dmTime;
  double ASUNIT_time = 0.0;
  double cASUNIT_time = 0.0;
  /// Without any PAUS entry there is no total response time: it and every measure that
  /// divides by it are "N/A". A zero time is written as it is; only the quotients go.
  bool haveTrt = false;
  double trt = 0.0;

  /// numerator / total response time × scale.
  MeasureValue perTrt(double numerator, double scale) const {
    if (!haveTrt) return NotAvailable{};
    return scaledQuotient(numerator, trt, scale);
  }
};

/// Counted as spoken: syllables in a sounding stretch; not effective: syllables in a
/// disfluency, counted once however many disfluencies hold them.
void judgeSyllables(const TierContents& tiers, MeasureInputs& in, MeasureDetails* details) {
  const CoverIndex soundingCover(
      tiers.PAUS, [](const PauseEntry& e) { return e.category == PauseCategory::sounding; });
  const CoverIndex disfluencyCover(tiers.DYSF, [](const Interval&) { return true; });
  for (const double p : tiers.SYLL) {
    const bool spoken = soundingCover.covers(p);
    const bool disfluent = disfluencyCover.covers(p);
    in.moras += spoken;
    in.badmoras += disfluent;
    if (details != nullptr) {
      details->spoken.push_back(spoken);
      details->disfluent.push_back(disfluent);
    }
  }
  if (details != nullptr) {
    // Not a measure: where an unspoken syllable lies, for telling a syllable in a filled pause
    // or DM stretch from one outside every stretch.
    const CoverIndex pauseCover(tiers.PAUS, [](const PauseEntry& e) {
      return e.category == PauseCategory::fp || e.category == PauseCategory::dm;
    });
    for (const double p : tiers.SYLL) details->inPause.push_back(pauseCover.covers(p));
  }
}

/// The PAUS entries by category, with the sums of their times; the AS-units' times.
void sortPauses(const TierContents& tiers, MeasureInputs& in) {
  for (const PauseEntry& e : tiers.PAUS) {
    switch (e.category) {
      case PauseCategory::sounding:
        in.soundingTimes.add(e.end - e.start);
        ++in.soundingCount;
        break;
      case PauseCategory::silent:
        in.unfilledp.stretches.push_back({e.start, e.end});
        break;
      case PauseCategory::fp:
        in.filledp.stretches.push_back({e.start, e.end});
        break;
      case PauseCategory::dm:
        in.dm.stretches.push_back({e.start, e.end});
        break;
    }
  }
  in.unfilledTime = in.unfilledp.total();
  in.filledTime = in.filledp.total();
  in.dmTime = in.dm.total();
  for (const AsUnit& unit : tiers.ASUN) {
    in.ASUNIT_time += unit.end - unit.start;
    if (unit.isClauseUnit) in.cASUNIT_time += unit.end - unit.start;
  }
  in.haveTrt = !tiers.PAUS.empty();
  in.trt = in.haveTrt ? tiers.PAUS.back().end : 0.0;
}

/// Places the silent pauses, filled pauses and DM stretches relative to the AS-units.
void placePauses(const TierContents& tiers, MeasureInputs& in, MeasureDetails* details) {
  PlacementIndex placementIndex(tiers.ASUN);
  for (PlacedPauses* pauses : {&in.unfilledp, &in.filledp, &in.dm}) {
    pauses->placements =
        placementIndex.place(pauses->stretches, details != nullptr ? &pauses->units : nullptr);
  }
  if (details == nullptr) return;
  // Back to PAUS order: each category's placements are in the order of its entries.
  std::array<std::size_t, kPauseCategoryTable.size()> next{};
  std::array<const PlacedPauses*, kPauseCategoryTable.size()> byCategory{};
  byCategory[schemeIndex(PauseCategory::silent)] = &in.unfilledp;
  byCategory[schemeIndex(PauseCategory::fp)] = &in.filledp;
  byCategory[schemeIndex(PauseCategory::dm)] = &in.dm;
  for (const PauseEntry& e : tiers.PAUS) {
    const std::size_t c = schemeIndex(e.category);
    if (!pauseCategoryInfo(e.category).placed || byCategory[c] == nullptr) {
      details->placement.push_back(Placement::betweenUnits);
      details->unit.push_back(kNoUnit);
      continue;
    }
    details->placement.push_back(byCategory[c]->placements[next[c]]);
    details->unit.push_back(byCategory[c]->units[next[c]]);
    ++next[c];
  }
}

// Each group's measures, by their names in the measure table (measure_table.h).
using M = Measure;

void fluencyMeasures(const MeasureInputs& in, Measures& m) {
  const double speech_time = asDouble(in.soundingTimes.value());
  const double total_filled_pause_time = asDouble(in.filledTime.value());
  const auto morasAsReal = static_cast<double>(in.moras);
  const std::int64_t effective_mora_count = in.moras - in.badmoras;
  m[M::total_response_time] = in.haveTrt ? MeasureValue(in.trt) : MeasureValue(NotAvailable{});
  m[M::speech_time] = in.soundingTimes.value();
  m[M::moras] = in.moras;
  m[M::speech_rate] = in.perTrt(morasAsReal, 60);
  m[M::articulation_rate] = scaledQuotient(morasAsReal, speech_time + total_filled_pause_time, 60);
  m[M::mean_run_length] = in.soundingCount == 0
                              ? MeasureValue(NotAvailable{})
                              : MeasureValue(morasAsReal / static_cast<double>(in.soundingCount));
  m[M::phonation_time_ratio] = in.perTrt(speech_time, 100);
  m[M::effective_mora_count] = effective_mora_count;
  m[M::ASUNIT_time] = in.ASUNIT_time;
  m[M::ASUNIT_speech_rate] = static_cast<double>(effective_mora_count) / in.ASUNIT_time * 60;
  m[M::sounding_count] = in.soundingCount;
}

void accuracyMeasures(const TierContents& tiers, Measures& m) {
  m[M::correct_ASunit_count] = tiers.correct_ASunit_count;
  m[M::incorrect_ASunit_count] = tiers.incorrect_ASunit_count;
  m[M::correct_ASunit_rate] = scaledQuotient(
      static_cast<double>(tiers.correct_ASunit_count),
      static_cast<double>(tiers.correct_ASunit_count + tiers.incorrect_ASunit_count), 100);
}

void complexityMeasures(const TierContents& tiers, const MeasureInputs& in, Measures& m) {
  const auto ASunit_count = static_cast<std::int64_t>(tiers.ASUN.size());
  m[M::ASunit_count] = ASunit_count;
  m[M::SENT_count] = tiers.SENT_count;
  m[M::clause_count] = tiers.clause_count;
  m[M::syntactic_complexity] =
      tiers.calculate_complexity
          ? MeasureValue(static_cast<double>(tiers.clause_count) / static_cast<double>(ASunit_count))
          : MeasureValue(std::int64_t{0});
  m[M::clause_ASunit_count] = tiers.clause_ASunit_count;
  m[M::cASUNIT_time] = in.cASUNIT_time;
}

void pauseMeasures(const MeasureInputs& in, Measures& m) {
  using enum Span;
  const PlacedPauses& unfilledp = in.unfilledp;
  const PlacedPauses& filledp = in.filledp;
  const PlacedPauses& dm = in.dm;
  const double total_unfilled_pause_time = asDouble(in.unfilledTime.value());
  const double total_filled_pause_time = asDouble(in.filledTime.value());
  const double total_unfilled_pause_time_within_AS = unfilledp.time(withinAS);
  const double total_unfilled_pause_time_between_AS = unfilledp.time(betweenAS);
  const double total_filled_pause_time_within_AS = filledp.time(withinAS);
  const double total_filled_pause_time_between_AS = filledp.time(betweenAS);
  m[M::unfilled_pause_count] = static_cast<std::int64_t>(unfilledp.stretches.size());
  m[M::total_unfilled_pause_time] = in.unfilledTime.value();
  m[M::filled_pause_count] = static_cast<std::int64_t>(filledp.stretches.size());
  m[M::total_filled_pause_time] = in.filledTime.value();
  m[M::unfilled_pause_count_within_AS] = unfilledp.count(withinAS);
  m[M::total_unfilled_pause_time_within_AS] = total_unfilled_pause_time_within_AS;
  m[M::unfilled_pause_count_between_AS] = unfilledp.count(betweenAS);
  m[M::total_unfilled_pause_time_between_AS] = total_unfilled_pause_time_between_AS;
  m[M::filled_pause_count_within_AS] = filledp.count(withinAS);
  m[M::total_filled_pause_time_within_AS] = total_filled_pause_time_within_AS;
  m[M::filled_pause_count_between_AS] = filledp.count(betweenAS);
  m[M::total_filled_pause_time_between_AS] = total_filled_pause_time_between_AS;
  m[M::silent_pause_ratio] = in.perTrt(total_unfilled_pause_time, 100);
  m[M::silent_and_filled_pause_ratio] =
      in.perTrt(total_unfilled_pause_time + total_filled_pause_time, 100);
  m[M::silent_pause_ratio_within_AS] = in.perTrt(total_unfilled_pause_time_within_AS, 100);
  m[M::silent_and_filled_pause_ratio_within_AS] =
      in.perTrt(total_unfilled_pause_time_within_AS + total_filled_pause_time_within_AS, 100);
  m[M::ratio_of_silent_pause_time_between_AS_to_total_response_time] =
      in.perTrt(total_unfilled_pause_time_between_AS, 100);
  m[M::ratio_of_silent_and_filled_pause_time_between_AS_to_total_response_time] =
      in.perTrt(total_unfilled_pause_time_between_AS + total_filled_pause_time_between_AS, 100);
  m[M::filled_pause_count_within_cAS] = filledp.count(withinCAS);
  m[M::total_filled_pause_time_within_cAS] = filledp.time(withinCAS);
  m[M::unfilled_pause_count_within_cAS] = unfilledp.count(withinCAS);
  m[M::total_unfilled_pause_time_within_cAS] = unfilledp.time(withinCAS);
  m[M::dm_count_between_AS] = dm.count(betweenAS);
  m[M::total_dm_time_between_AS] = dm.time(betweenAS);
  m[M::dm_count_within_AS] = dm.count(withinAS);
  m[M::total_dm_time_within_AS] = dm.time(withinAS);
  m[M::dm_count_within_cAS] = dm.count(withinCAS);
  m[M::total_dm_time_within_cAS] = dm.time(withinCAS);
  m[M::dm_count] = static_cast<std::int64_t>(dm.stretches.size());
  m[M::total_dm_time] = in.dmTime.value();
}

void disfluencyMeasures(const TierContents& tiers, const MeasureInputs& in, Measures& m) {
  using enum DisfluencyCode;
  const double SC_time = durationSum(tiers.codedAs(SC));
  const double RP_time = durationSum(tiers.codedAs(RP));
  const double RF_time = durationSum(tiers.codedAs(RF));
  const double ST_time = durationSum(tiers.codedAs(ST));
  const double DYSF_time = SC_time + RP_time + RF_time + ST_time;
  const auto codeCount = [&](DisfluencyCode code) {
    return static_cast<std::int64_t>(tiers.codedAs(code).size());
  };
  m[M::RP_count] = codeCount(RP);
  m[M::RF_count] = codeCount(RF);
  m[M::ST_count] = codeCount(ST);
  m[M::SC_count] = codeCount(SC);
  m[M::RP_time] = RP_time;
  m[M::RF_time] = RF_time;
  m[M::ST_time] = ST_time;
  m[M::SC_time] = SC_time;
  m[M::DYSF_time] = DYSF_time;
  m[M::RP_ratio] = in.perTrt(RP_time, 100);
  m[M::RF_ratio] = in.perTrt(RF_time, 100);
  m[M::ST_ratio] = in.perTrt(ST_time, 100);
  m[M::SC_ratio] = in.perTrt(SC_time, 100);
  m[M::DYSF_ratio] = in.perTrt(DYSF_time, 100);
}

}  // namespace

const std::array<std::string_view, kMeasureCount>& measureTitles() {
  static constexpr std::array<std::string_view, kMeasureCount> kTitles = [] {
    std::array<std::string_view, kMeasureCount> titles{};
    for (std::size_t i = 0; i < kMeasureCount; ++i) titles[i] = kMeasureTable[i].title;
    return titles;
  }();
  return kTitles;
}

Result<Measures> computeMeasures(const TierContents& tiers, MeasureDetails* details) {
  MeasureInputs in;
  judgeSyllables(tiers, in, details);
  sortPauses(tiers, in);
  if (in.ASUNIT_time == 0.0) {
    return Diagnostic{{}, 0, "No AS-UNIT found."};
  }
  placePauses(tiers, in, details);
  Measures m;
  fluencyMeasures(in, m);
  accuracyMeasures(tiers, m);
  complexityMeasures(tiers, in, m);
  pauseMeasures(in, m);
  disfluencyMeasures(tiers, in, m);
  return m;
}

}  // namespace fluency
