// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace fluency {

/// A figure of an agreement table: nullopt where it is undefined (written "N/A").
using Figure = std::optional<double>;

/// The intraclass correlation for absolute agreement of single measures from a two-way model
/// (McGraw & Wong's ICC(A,1), Shrout & Fleiss's ICC(2,1)), with its 95 % confidence interval.
struct IntraclassCorrelation {
  Figure value;
  Figure lower;
  Figure upper;
};

/// How two annotators' values of one measure agree over the pairs that both have.
struct PairedAgreement {
  std::size_t count = 0;  ///< N: the pairs
  Figure meanA;
  Figure meanB;
  Figure meanDifference;  ///< the mean of B - A
  Figure lowerLimit;      ///< Bland-Altman: meanDifference - 1.96 SD of the differences
  Figure upperLimit;      ///< meanDifference + 1.96 SD
  Figure meanAbsoluteDifference;
  Figure pearson;
  IntraclassCorrelation icc;
};

/// The agreement of a[i] with b[i] over all i (the spans are of one length). A figure is
/// nullopt where it is undefined: a mean without pairs, the limits with fewer than 2, Pearson's
/// r with fewer than 3 pairs or no variance on a side, and the ICC where its denominator is 0.
/// Where B - A is the same for every pair (no residual variance) the ICC's interval is its
/// limit as the residual variance goes to 0: [1, 1] when B equals A throughout.
PairedAgreement pairedAgreement(std::span<const double> a, std::span<const double> b);

/// ICC(A,1) of the pairs (a[i], b[i]) with its interval, computed from the two-way analysis of
/// variance as R's psych package computes its "ICC2" (F quantiles from Boost.Math).
IntraclassCorrelation intraclassCorrelation(std::span<const double> a, std::span<const double> b);

/// Pearson's r of the pairs; nullopt with fewer than 3 pairs or a side without variance.
Figure pearsonCorrelation(std::span<const double> a, std::span<const double> b);

/// Counts of pairs of categories: cell (i, j) counts the times A chose i and B chose j.
class Confusion {
 public:
  explicit Confusion(std::size_t categories) : size_(categories), cells_(categories * categories) {}
  void add(std::size_t a, std::size_t b, std::size_t times = 1) { cells_[a * size_ + b] += times; }
  void add(const Confusion& other);
  std::size_t at(std::size_t a, std::size_t b) const { return cells_[a * size_ + b]; }
  std::size_t categories() const { return size_; }
  std::size_t total() const;
  std::size_t agreed() const;

 private:
  std::size_t size_;
  std::vector<std::size_t> cells_;
};

/// The share of agreeing pairs in percent; nullopt without pairs.
Figure percentAgreement(const Confusion& counts);

/// Cohen's (unweighted) kappa; nullopt without pairs, or where the agreement expected by chance
/// is 1 (both annotators chose one and the same category throughout).
Figure cohenKappa(const Confusion& counts);

}  // namespace fluency
