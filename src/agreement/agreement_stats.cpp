// SPDX-License-Identifier: MIT
#include "agreement/agreement_stats.h"

#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>
#include <numeric>

namespace fluency {

namespace {

double mean(std::span<const double> values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

/// The upper quantile of the F distribution with the given degrees of freedom at probability p,
/// or nullopt where the degrees of freedom cannot carry one.
Figure fQuantile(double p, double df1, double df2) {
  if (!(df1 > 0.0) || !(df2 > 0.0) || !std::isfinite(df1) || !std::isfinite(df2)) {
    return std::nullopt;
  }
  return boost::math::quantile(boost::math::fisher_f_distribution<double>(df1, df2), p);
}

Figure finiteOrNone(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

IntraclassCorrelation intraclassCorrelation(std::span<const double> a, std::span<const double> b) {
  IntraclassCorrelation result;
  const std::size_t count = a.size();
  if (count < 2) return result;
  const double n = static_cast<double>(count);
  constexpr double k = 2.0;  // two annotators
  const double meanA = mean(a);
  const double meanB = mean(b);
  const double grand = (meanA + meanB) / 2.0;
  // Two-way analysis of variance of the n x 2 table; with two columns the residual of a row is
  // half its difference's deviation from the mean difference, on either side.
  const double meanDifference = meanB - meanA;
  double rows = 0.0;
  double residual = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double rowMean = (a[i] + b[i]) / 2.0;
    rows += (rowMean - grand) * (rowMean - grand);
    const double deviation = (b[i] - a[i]) - meanDifference;
    residual += deviation * deviation / 2.0;
  }
  const double msRows = k * rows / (n - 1.0);                                     // MSB
  const double msJudges = n * meanDifference * meanDifference / 2.0 / (k - 1.0);  // MSJ
  const double msError = residual / ((n - 1.0) * (k - 1.0));                      // MSE
  const double denominator = msRows + (k - 1.0) * msError + k * (msJudges - msError) / n;
  if (denominator == 0.0) return result;
  const double icc = (msRows - msError) / denominator;
  result.value = finiteOrNone(icc);
  if (!result.value) return result;
  if (msError == 0.0 && msJudges == 0.0) {
    // B equal to A throughout: the interval closes on the ICC of 1.
    result.lower = 1.0;
    result.upper = 1.0;
    return result;
  }

  // The interval of McGraw & Wong (1996), with Satterthwaite's degrees of freedom v. When B - A
  // is exactly the same for every pair the residual variance is 0 and F for the judges is
  // infinite; v then tends to k - 1, and the bounds below to their limits (which is what a
  // difference that varies by a hair gives).
  double v = k - 1.0;
  if (msError > 0.0) {
    const double fJudges = msJudges / msError;
    const double spread = n * (1.0 + (k - 1.0) * icc) - k * icc;
    const double vn = (k - 1.0) * (n - 1.0) * std::pow(k * icc * fJudges + spread, 2.0);
    const double vd = (n - 1.0) * k * k * icc * icc * fJudges * fJudges + spread * spread;
    if (std::isfinite(vn / vd)) v = vn / vd;
  }
  const Figure fUpper = fQuantile(0.975, n - 1.0, v);
  const Figure fLower = fQuantile(0.975, v, n - 1.0);
  if (!fUpper || !fLower) return result;
  const double shared = k * msJudges + (k * n - k - n) * msError;
  result.lower = finiteOrNone(n * (msRows - *fUpper * msError) / (*fUpper * shared + n * msRows));
  result.upper = finiteOrNone(n * (*fLower * msRows - msError) / (shared + n * *fLower * msRows));
  return result;
}

Figure pearsonCorrelation(std::span<const double> a, std::span<const double> b) {
  if (a.size() < 3) return std::nullopt;
  const double meanA = mean(a);
  const double meanB = mean(b);
  double sxx = 0.0;
  double syy = 0.0;
  double sxy = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sxx += (a[i] - meanA) * (a[i] - meanA);
    syy += (b[i] - meanB) * (b[i] - meanB);
    sxy += (a[i] - meanA) * (b[i] - meanB);
  }
  if (sxx == 0.0 || syy == 0.0) return std::nullopt;
  // One square root of the product: a side compared with itself gives exactly 1.
  return finiteOrNone(sxy / std::sqrt(sxx * syy));
}

PairedAgreement pairedAgreement(std::span<const double> a, std::span<const double> b) {
  PairedAgreement result;
  result.count = a.size();
  if (a.empty()) return result;
  const double n = static_cast<double>(a.size());
  result.meanA = mean(a);
  result.meanB = mean(b);
  double sum = 0.0;
  double absoluteSum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sum += b[i] - a[i];
    absoluteSum += std::abs(b[i] - a[i]);
  }
  const double meanDifference = sum / n;
  result.meanDifference = meanDifference;
  result.meanAbsoluteDifference = absoluteSum / n;
  if (a.size() >= 2) {
    double squares = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const double deviation = (b[i] - a[i]) - meanDifference;
      squares += deviation * deviation;
    }
    const double sd = std::sqrt(squares / (n - 1.0));
    result.lowerLimit = meanDifference - 1.96 * sd;
    result.upperLimit = meanDifference + 1.96 * sd;
  }
  result.pearson = pearsonCorrelation(a, b);
  result.icc = intraclassCorrelation(a, b);
  return result;
}

void Confusion::add(const Confusion& other) {
  for (std::size_t i = 0; i < cells_.size() && i < other.cells_.size(); ++i) {
    cells_[i] += other.cells_[i];
  }
}

std::size_t Confusion::total() const {
  return std::accumulate(cells_.begin(), cells_.end(), std::size_t{0});
}

std::size_t Confusion::agreed() const {
  std::size_t sum = 0;
  for (std::size_t i = 0; i < size_; ++i) sum += at(i, i);
  return sum;
}

Figure percentAgreement(const Confusion& counts) {
  const std::size_t total = counts.total();
  if (total == 0) return std::nullopt;
  return static_cast<double>(counts.agreed()) / static_cast<double>(total) * 100.0;
}

Figure cohenKappa(const Confusion& counts) {
  const std::size_t total = counts.total();
  if (total == 0) return std::nullopt;
  // kappa = (N agreed - sum of row x column) / (N^2 - sum of row x column): whole counts up to
  // the one division, so that a kappa of 1/2 comes out as exactly 0.5.
  std::size_t chance = 0;
  for (std::size_t i = 0; i < counts.categories(); ++i) {
    std::size_t row = 0;
    std::size_t column = 0;
    for (std::size_t j = 0; j < counts.categories(); ++j) {
      row += counts.at(i, j);
      column += counts.at(j, i);
    }
    chance += row * column;
  }
  const std::size_t possible = total * total;
  if (chance >= possible) return std::nullopt;
  const double observed = static_cast<double>(total * counts.agreed());
  return (observed - static_cast<double>(chance)) / static_cast<double>(possible - chance);
}

}  // namespace fluency
