// SPDX-License-Identifier: MIT
#include "agreement/rater_stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

namespace fluency {

namespace {

// Turns NaN and both infinities into no value, so a division by zero or an overflow in a formula
// ends as a missing figure.
Figure finiteOrNone(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

/// The F distribution's quantile at p; +infinity for infinite degrees of freedom is not asked.
double fQuantile(double p, double df1, double df2) {
  return boost::math::quantile(boost::math::fisher_f_distribution<double>(df1, df2), p);
}

/// F / quantile and F * quantile for the consistency forms; F infinite (no residual) gives the
/// limits' F of infinity.
struct FBounds {
  double lower;
  double upper;
};

// Needs n and k of at least 2, or a degree of freedom would be 0.
FBounds consistencyF(double msRows, double msError, double n, double k) {
  const double df1 = n - 1.0;
  const double df2 = (n - 1.0) * (k - 1.0);
  // Without a residual F is set to infinity outright; both bounds are then infinite too, and
  // singleFromF and averageFromF turn them into 1.
  const double f = msError == 0.0 ? HUGE_VAL : msRows / msError;
  // The upper bound swaps the degrees of freedom because the 0.975 quantile of F(df2, df1) is the
  // reciprocal of the 0.025 quantile of F(df1, df2): multiplying by the one is dividing by the
  // other.
  return {f / fQuantile(0.975, df1, df2), f * fQuantile(0.975, df2, df1)};
}

/// (F - 1) / (F + k - 1), whose limit for F infinite is 1.
double singleFromF(double f, double k) { return std::isinf(f) ? 1.0 : (f - 1.0) / (f + k - 1.0); }

/// 1 - 1 / F.
double averageFromF(double f) { return std::isinf(f) ? 1.0 : 1.0 - 1.0 / f; }

}  // namespace

// The values lie row after row, one per rater. Their spread is split into rows, raters and
// residual, and each form is built from the three mean squares. Rows (1, 2) and (3, 4) give mean
// squares 4, 1 and 0: the single absolute form is 4 / 5 = 0.8, while the consistency forms are 1,
// as the second rater is one higher throughout.
IntraclassForms intraclassForms(std::span<const double> values, std::size_t raters) {
  IntraclassForms forms;
  // Two full rows and two raters are the least that keep n - 1 and k - 1 above 0; with fewer, the
  // forms are returned as constructed. Values after the last full row are ignored.
  if (raters < 2 || values.size() < 2 * raters) return forms;
  const std::size_t rows = values.size() / raters;
  const double n = static_cast<double>(rows);
  const double k = static_cast<double>(raters);
  std::vector<double> rowMeans(rows, 0.0);
  std::vector<double> columnMeans(raters, 0.0);
  double grand = 0.0;
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < raters; ++j) {
      const double x = values[i * raters + j];
      rowMeans[i] += x;
      columnMeans[j] += x;
      grand += x;
    }
  }
  for (double& mean : rowMeans) mean /= k;
  for (double& mean : columnMeans) mean /= n;
  grand /= n * k;
  double rowSquares = 0.0;
  double columnSquares = 0.0;
  double residual = 0.0;
  for (std::size_t i = 0; i < rows; ++i) {
    rowSquares += (rowMeans[i] - grand) * (rowMeans[i] - grand);
    for (std::size_t j = 0; j < raters; ++j) {
      // What is left of a value once its row's and its rater's means are taken out; the grand mean
      // is added back because it was subtracted with both.
      const double e = values[i * raters + j] - rowMeans[i] - columnMeans[j] + grand;
      residual += e * e;
    }
  }
  for (const double mean : columnMeans) columnSquares += (mean - grand) * (mean - grand);
  const double msr = k * rowSquares / (n - 1.0);
  const double msc = n * columnSquares / (k - 1.0);
  const double mse = residual / ((n - 1.0) * (k - 1.0));
  forms.meanSquareRows = finiteOrNone(msr);
  forms.meanSquareRaters = finiteOrNone(msc);
  forms.meanSquareError = finiteOrNone(mse);
  if (!forms.meanSquareRows || !forms.meanSquareRaters || !forms.meanSquareError) return forms;

  // Absolute agreement, single measures, and its interval (McGraw & Wong 1996, with
  // Satterthwaite's degrees of freedom; as psych).
  IntraclassCorrelation& a1 = forms.absoluteSingle;
  // The raters' mean square enters here, so a steady difference in level between raters lowers the
  // value. A residual larger than msr can make the value negative; it is not clamped.
  const double denominatorA1 = msr + (k - 1.0) * mse + k * (msc - mse) / n;
  if (denominatorA1 != 0.0) a1.value = finiteOrNone((msr - mse) / denominatorA1);
  if (a1.value) {
    const double icc = *a1.value;
    // Full agreement: the value is msr / msr = 1, and both bounds are set to it without asking for
    // a quantile.
    if (mse == 0.0 && msc == 0.0) {
      a1.lower = 1.0;
      a1.upper = 1.0;
    } else {
      double v = k - 1.0;  // the limit of Satterthwaite's v as the residual goes to 0
      if (mse > 0.0) {
        const double fj = msc / mse;
        const double spread = n * (1.0 + (k - 1.0) * icc) - k * icc;
        const double vn = (k - 1.0) * (n - 1.0) * std::pow(k * icc * fj + spread, 2.0);
        const double vd = (n - 1.0) * k * k * icc * icc * fj * fj + spread * spread;
        // A ratio that is 0 or not finite keeps the limit k - 1, as the quantile needs positive
        // degrees of freedom.
        if (std::isfinite(vn / vd) && vn / vd > 0.0) v = vn / vd;
      }
      // fUpper serves the lower bound and fLower, with the degrees of freedom swapped, the upper
      // one.
      const double fUpper = fQuantile(0.975, n - 1.0, v);
      const double fLower = fQuantile(0.975, v, n - 1.0);
      const double shared = k * msc + (k * n - k - n) * mse;
      a1.lower = finiteOrNone(n * (msr - fUpper * mse) / (fUpper * shared + n * msr));
      a1.upper = finiteOrNone(n * (fLower * msr - mse) / (shared + n * fLower * msr));
    }
  }
  // Absolute agreement, average of k: the Spearman-Brown step of the single form.
  IntraclassCorrelation& ak = forms.absoluteAverage;
  const double denominatorAk = msr + (msc - mse) / n;
  if (denominatorAk != 0.0) ak.value = finiteOrNone((msr - mse) / denominatorAk);
  // With k = 2 a single form of 0.8 becomes 1.6 / 1.8, about 0.889, which matches the average form
  // from mean squares 4, 1 and 0: 4 / 4.5.
  const auto stepUp = [k](const Figure& single) -> Figure {
    if (!single) return std::nullopt;
    return finiteOrNone(*single * k / (1.0 + *single * (k - 1.0)));
  };
  if (ak.value) {
    ak.lower = stepUp(a1.lower);
    ak.upper = stepUp(a1.upper);
  }
  // Consistency: the annotators' own levels set aside.
  IntraclassCorrelation& c1 = forms.consistencySingle;
  IntraclassCorrelation& ck = forms.consistencyAverage;
  if (msr + (k - 1.0) * mse != 0.0) c1.value = finiteOrNone((msr - mse) / (msr + (k - 1.0) * mse));
  if (msr != 0.0) ck.value = finiteOrNone((msr - mse) / msr);
  // With msr at 0 and a residual above 0, c1 is -1 / (k - 1) but ck has no value, and then neither
  // gets an interval.
  if (c1.value && ck.value) {
    const FBounds f = consistencyF(msr, mse, n, k);
    c1.lower = finiteOrNone(singleFromF(f.lower, k));
    c1.upper = finiteOrNone(singleFromF(f.upper, k));
    ck.lower = finiteOrNone(averageFromF(f.lower));
    ck.upper = finiteOrNone(averageFromF(f.upper));
  }
  return forms;
}

// Alpha is 1 minus the observed over the expected mean squared difference. Units (1, 2) and (4, 5)
// give observed 4 / 4 = 1 and expected 2 * 4 * 10 / (4 * 3), about 6.67, so alpha is 0.85.
Figure krippendorffAlphaInterval(std::span<const std::optional<double>> values,
                                 std::size_t raters) {
  // A step of 0 would keep the loop over the units from ending.
  if (raters == 0) return std::nullopt;
  // Pairable values only. Within a unit of m values, the sum over ordered pairs of the squared
  // differences is 2 m times the sum of squares about the unit's mean; likewise over all values.
  double pairable = 0.0;
  double sum = 0.0;
  double observed = 0.0;  // sum over units of (pairs' squared differences) / (m - 1)
  std::vector<double> unit;
  std::vector<double> all;
  for (std::size_t start = 0; start + raters <= values.size(); start += raters) {
    unit.clear();
    for (std::size_t j = 0; j < raters; ++j) {
      if (values[start + j]) unit.push_back(*values[start + j]);
    }
    // A lone value has no partner to differ from and m - 1 would be 0; it is kept out of the
    // expected part as well.
    if (unit.size() < 2) continue;
    const double m = static_cast<double>(unit.size());
    const double mean = std::accumulate(unit.begin(), unit.end(), 0.0) / m;
    double squares = 0.0;
    for (const double x : unit) squares += (x - mean) * (x - mean);
    observed += 2.0 * m * squares / (m - 1.0);
    pairable += m;
    sum += std::accumulate(unit.begin(), unit.end(), 0.0);
    all.insert(all.end(), unit.begin(), unit.end());
  }
  if (pairable < 2.0) return std::nullopt;
  const double grand = sum / pairable;
  double squares = 0.0;
  for (const double x : all) squares += (x - grand) * (x - grand);
  const double expected = 2.0 * pairable * squares / (pairable * (pairable - 1.0));
  // All pairable values are equal, so no disagreement could be expected and the ratio has no
  // meaning: no figure, rather than 1.
  if (expected == 0.0) return std::nullopt;
  return finiteOrNone(1.0 - (observed / pairable) / expected);
}

// Units (0, 0) and (0, 1) in two categories give disagreeing 2, pairable 4, totals 3 and 1 and
// expected 16 - 10 = 6, so alpha is 1 - 3 * 2 / 6 = 0.
Figure krippendorffAlphaNominal(std::span<const std::optional<std::size_t>> values,
                                std::size_t raters, std::size_t categories) {
  if (raters == 0) return std::nullopt;
  // o(c, k) summed over c != k: per unit, (m^2 - sum of squared counts) / (m - 1).
  double disagreeing = 0.0;
  double pairable = 0.0;
  std::vector<double> totals(categories, 0.0);
  std::vector<double> counts(categories, 0.0);
  for (std::size_t start = 0; start + raters <= values.size(); start += raters) {
    std::fill(counts.begin(), counts.end(), 0.0);
    double m = 0.0;
    for (std::size_t j = 0; j < raters; ++j) {
      // A code at or beyond categories counts as missing, which also keeps the index within
      // counts.
      if (values[start + j] && *values[start + j] < categories) {
        counts[*values[start + j]] += 1.0;
        m += 1.0;
      }
    }
    // The totals are raised only after this test, so a lone value does not reach the expected
    // part.
    if (m < 2.0) continue;
    double squares = 0.0;
    for (std::size_t c = 0; c < categories; ++c) {
      squares += counts[c] * counts[c];
      totals[c] += counts[c];
    }
    disagreeing += (m * m - squares) / (m - 1.0);
    pairable += m;
  }
  double expected = pairable * pairable;
  for (const double total : totals) expected -= total * total;
  if (pairable < 2.0 || expected == 0.0) return std::nullopt;
  return finiteOrNone(1.0 - (pairable - 1.0) * disagreeing / expected);
}

// Adds a number of units that share the same counts: {2, 1} four times adds 4 units, totals of 8
// and 4, and squares of (4 + 1) * 4 = 20. The figures below take each unit to hold raters()
// ratings, so the counts must sum to that.
void CategoryTally::add(std::span<const std::size_t> countsPerCategory, std::size_t times) {
  units_ += times;
  for (std::size_t c = 0; c < totals_.size() && c < countsPerCategory.size(); ++c) {
    const std::size_t count = countsPerCategory[c];
    totals_[c] += count * times;
    squares_ += static_cast<double>(count * count) * static_cast<double>(times);
  }
}

// Only the sums are carried over, so both tallies must have the same raters and the same order of
// categories.
void CategoryTally::add(const CategoryTally& other) {
  units_ += other.units_;
  squares_ += other.squares_;
  for (std::size_t c = 0; c < totals_.size() && c < other.totals_.size(); ++c) {
    totals_[c] += other.totals_[c];
  }
}

// A category with c ratings in a unit holds c * (c - 1) agreeing ordered pairs, so the squares
// less the n * k ratings count them all. Units {3, 0} and {2, 1} of three raters give (14 - 6) /
// 12, about 66.7 %.
Figure pairwisePercentAgreement(const CategoryTally& tally) {
  if (tally.units() == 0 || tally.raters() < 2) return std::nullopt;
  const double n = static_cast<double>(tally.units());
  const double k = static_cast<double>(tally.raters());
  return (tally.squares() - n * k) / (n * k * (k - 1.0)) * 100.0;
}

// For the units {3, 0} and {2, 1} the observed share is 0.667 and chance is (25 + 1) / 36, about
// 0.722, so kappa is -0.2.
Figure fleissKappa(const CategoryTally& tally) {
  if (tally.units() == 0 || tally.raters() < 2) return std::nullopt;
  const double n = static_cast<double>(tally.units());
  const double k = static_cast<double>(tally.raters());
  const double observed = (tally.squares() - n * k) / (n * k * (k - 1.0));
  double chance = 0.0;
  for (std::size_t c = 0; c < tally.categories(); ++c) {
    const double p = static_cast<double>(tally.total(c)) / (n * k);
    chance += p * p;
  }
  // With all ratings in one category chance is 1 and kappa would be 0 / 0; the comparison also
  // catches a sum rounded to just above 1.
  if (chance >= 1.0) return std::nullopt;
  return finiteOrNone((observed - chance) / (1.0 - chance));
}

Figure krippendorffAlphaNominal(const CategoryTally& tally) {
  if (tally.units() == 0 || tally.raters() < 2) return std::nullopt;
  const double n = static_cast<double>(tally.units());
  const double k = static_cast<double>(tally.raters());
  const double pairable = n * k;
  // With k ratings in each unit, the squared unit sizes add up to n * k * k and m - 1 is the same
  // throughout, so the sums are enough. Units {3, 0} and {2, 1} give (18 - 14) / 2 = 2, expected
  // 36 - 26 = 10, and alpha 1 - 5 * 2 / 10 = 0.
  const double disagreeing = (n * k * k - tally.squares()) / (k - 1.0);
  double expected = pairable * pairable;
  for (std::size_t c = 0; c < tally.categories(); ++c) {
    const double total = static_cast<double>(tally.total(c));
    expected -= total * total;
  }
  if (expected <= 0.0) return std::nullopt;
  return finiteOrNone(1.0 - (pairable - 1.0) * disagreeing / expected);
}

namespace {

/// The ranks of values (1 for the smallest), ties sharing their mean rank.
/// The places of values in the order of their values: a radix sort of keys that order as the
/// values do (-0 and 0 side by side), a byte at a time from the lowest, skipping the bytes
/// that every key shares.
std::vector<std::size_t> orderOf(std::span<const double> values) {
  std::vector<std::uint64_t> keys(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(values[i]);
    // As unsigned numbers, raw bits would put negatives last and in reverse. Inverting them and
    // setting the top bit of the others mends both: -1 becomes 0x400F..., 0 becomes 0x8000... and
    // 1 becomes 0xBFF0....
    keys[i] = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
  }
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<std::size_t> sorted(values.size());
  for (int shift = 0; shift < 64; shift += 8) {
    std::array<std::size_t, 256> at{};
    for (const std::uint64_t key : keys) ++at[(key >> shift) & 0xFF];
    // One bucket holds every key, so this pass would move nothing. Empty input leaves each pass
    // here too.
    if (std::find(at.begin(), at.end(), values.size()) != at.end()) continue;
    std::size_t start = 0;
    // Turns counts into starting places: 2, 0, 3 become 0, 2, 2.
    for (std::size_t& count : at) start += std::exchange(count, start);
    // Walking in the order of the last pass keeps equal bytes in that order; without it the
    // sorting by lower bytes would be lost.
    for (const std::size_t i : order) sorted[at[(keys[i] >> shift) & 0xFF]++] = i;
    order.swap(sorted);
  }
  return order;
}

// Values 10, 20, 20, 30 get ranks 1, 2.5, 2.5, 4: the run at places 1 and 2 has rank (1 + 2) / 2 +
// 1. Ties are found by comparing the values, not the keys, so -0 and 0 share a rank.
std::vector<double> ranksOf(std::span<const double> values) {
  const std::vector<std::size_t> order = orderOf(values);
  std::vector<double> ranks(values.size());
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
    const double rank = (static_cast<double>(i) + static_cast<double>(j)) / 2.0 + 1.0;
    for (std::size_t t = i; t <= j; ++t) ranks[order[t]] = rank;
    i = j + 1;
  }
  return ranks;
}

}  // namespace

// Ranking first makes only the order count: 1, 2, 100 against 5, 6, 7 compares 1, 2, 3 with
// itself.
Figure spearmanCorrelation(std::span<const double> a, std::span<const double> b) {
  const std::vector<double> ranksA = ranksOf(a);
  const std::vector<double> ranksB = ranksOf(b);
  return pearsonCorrelation(ranksA, ranksB);
}

// Rests on the residual alone, so a constant difference in level between raters does not add to
// it.
Figure standardErrorOfMeasurement(const IntraclassForms& forms) {
  if (!forms.meanSquareError) return std::nullopt;
  return std::sqrt(*forms.meanSquareError);
}

// Works on the differences b - a, with the length taken from a, so b must be at least as long.
// Differences 1, 2, 3 have mean 2 and sd 1, hence limits 0.04 and 3.96.
LimitsOfAgreementIntervals limitsOfAgreementIntervals(std::span<const double> a,
                                                      std::span<const double> b) {
  LimitsOfAgreementIntervals result;
  if (a.size() < 2) return result;
  const double n = static_cast<double>(a.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += b[i] - a[i];
  const double mean = sum / n;
  double squares = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    squares += (b[i] - a[i] - mean) * (b[i] - a[i] - mean);
  }
  const double sd = std::sqrt(squares / (n - 1.0));
  const double t =
      boost::math::quantile(boost::math::students_t_distribution<double>(n - 1.0), 0.975);
  // The variance of a limit is taken as 3 sd^2 / n. For three differences with sd 1 that is 1, and
  // t at 2 degrees of freedom is about 4.30, so each limit gets 4.30 to either side.
  const double half = t * std::sqrt(3.0 * sd * sd / n);
  // Each limit is paired with the address of its interval, so the loop writes straight into
  // result.
  for (const auto& [limit, interval] :
       {std::pair{mean - 1.96 * sd, &result.lowerLimit},
        std::pair{mean + 1.96 * sd, &result.upperLimit}}) {
    interval->lower = finiteOrNone(limit - half);
    interval->upper = finiteOrNone(limit + half);
  }
  return result;
}

}  // namespace fluency
