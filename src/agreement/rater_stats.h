// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "agreement/agreement_stats.h"

namespace fluency {

/// The intraclass correlations of an n x k table (n responses, each measured by all k
/// annotators), in McGraw & Wong's (1996) terms, from one two-way analysis of variance. Each
/// comes with its 95 % interval as R's psych package computes it: ICC(A,1) is psych's ICC2,
/// ICC(C,1) its ICC3, ICC(A,k) its ICC2k, ICC(C,k) its ICC3k.
struct IntraclassForms {
  Figure meanSquareRows;    ///< MSR: between responses
  Figure meanSquareRaters;  ///< MSC: between annotators
  Figure meanSquareError;   ///< MSE: the residual
  IntraclassCorrelation absoluteSingle;      ///< ICC(A,1)
  IntraclassCorrelation consistencySingle;   ///< ICC(C,1)
  IntraclassCorrelation absoluteAverage;     ///< ICC(A,k)
  IntraclassCorrelation consistencyAverage;  ///< ICC(C,k)
};

/// The four forms over values, row by row (values[i * raters + j] is annotator j's value of
/// response i). Nothing is defined with fewer than 2 rows or 2 annotators; a form is nullopt
/// where its denominator is 0. Where the residual is exactly 0 the intervals are their limits
/// as it goes to 0.
IntraclassForms intraclassForms(std::span<const double> values, std::size_t raters);

/// Krippendorff's alpha for interval data over units (rows of `raters` cells, nullopt where an
/// annotator gave no value). Units with fewer than 2 values are left out, as Krippendorff
/// (2011) says. nullopt with fewer than 2 such values or where nothing varies.
Figure krippendorffAlphaInterval(std::span<const std::optional<double>> values,
                                 std::size_t raters);

/// Krippendorff's alpha for nominal data over units of `raters` cells (category numbers below
/// `categories`, nullopt where missing).
Figure krippendorffAlphaNominal(std::span<const std::optional<std::size_t>> values,
                                std::size_t raters, std::size_t categories);

/// Counts of how many of k annotators chose each category, unit by unit, summed over units in
/// which all k chose one: what Fleiss' kappa and Krippendorff's nominal alpha need. Tallies add
/// up (over responses, into a pool).
class CategoryTally {
 public:
  CategoryTally(std::size_t raters, std::size_t categories)
      : raters_(raters), totals_(categories, 0) {}
  /// One unit (or `times` alike), given by the count of annotators per category.
  void add(std::span<const std::size_t> countsPerCategory, std::size_t times = 1);
  void add(const CategoryTally& other);
  std::size_t units() const { return units_; }
  std::size_t raters() const { return raters_; }
  std::size_t categories() const { return totals_.size(); }
  std::size_t total(std::size_t category) const { return totals_[category]; }
  /// The sum over units and categories of the squared counts.
  double squares() const { return squares_; }
  /// The tally with these sums: what adding up tallies of the same annotators and categories
  /// gives, for sums made another way.
  static CategoryTally ofSums(std::size_t raters, std::size_t units, double squares,
                              std::vector<std::size_t> totals) {
    CategoryTally tally(raters, 0);
    tally.units_ = units;
    tally.squares_ = squares;
    tally.totals_ = std::move(totals);
    return tally;
  }

 private:
  std::size_t raters_;
  std::size_t units_ = 0;
  double squares_ = 0.0;
  std::vector<std::size_t> totals_;
};

/// Fleiss' (1971) kappa; nullopt without units, with fewer than 2 annotators, or where the
/// agreement expected by chance is 1.
Figure fleissKappa(const CategoryTally& tally);

/// The mean share of agreeing pairs of annotators per unit (Fleiss's P-bar), in percent.
Figure pairwisePercentAgreement(const CategoryTally& tally);

/// Krippendorff's nominal alpha of complete units.
Figure krippendorffAlphaNominal(const CategoryTally& tally);

/// Spearman's rho: Pearson's r of the ranks (ties take their mean rank); nullopt as Pearson's.
Figure spearmanCorrelation(std::span<const double> a, std::span<const double> b);

/// The standard error of measurement from the ICC's analysis: the square root of MSE (the
/// residual: the spread of one annotator's value around the response's own, in the measure's
/// unit).
Figure standardErrorOfMeasurement(const IntraclassForms& forms);

/// The 95 % confidence interval of a Bland-Altman limit of agreement (Bland & Altman 1999):
/// the limit +- t(0.975, n - 1) * sqrt(3 s^2 / n), s the standard deviation of the differences.
struct LimitInterval {
  Figure lower;
  Figure upper;
};
struct LimitsOfAgreementIntervals {
  LimitInterval lowerLimit;
  LimitInterval upperLimit;
};
LimitsOfAgreementIntervals limitsOfAgreementIntervals(std::span<const double> a,
                                                      std::span<const double> b);

}  // namespace fluency
