// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "agreement/agreement_run.h"

namespace fluency {

/// How the files are resampled: rounds of as many files as were compared, drawn with
/// replacement, by a generator started from the seed. Each round draws from its own stream
/// (the seed and the round's number), so the figures are the same on any number of threads.
struct BootstrapSettings {
  std::size_t rounds = 1000;  ///< 0: no bootstrap
  std::uint64_t seed = 1;
};

/// A pooled tier figure with its 95 % percentile interval over the rounds.
struct BootstrapInterval {
  std::string figure;  ///< as the tier table's column names it: "PAUS kappa"
  Figure value;        ///< over the files compared, as the tier table's pooled row gives it
  Figure lower;        ///< the 2.5th percentile of the rounds where the figure is defined
  Figure upper;        ///< the 97.5th
  std::size_t defined = 0;  ///< the rounds where it is defined
};

/// The pooled kappas, percentages and F1s of the compared pairs, each with its bootstrap
/// interval over files, on `threads` threads (0: one per hardware thread).
std::vector<BootstrapInterval> bootstrapTierFigures(const std::vector<ComparedPair>& pairs,
                                                    const BootstrapSettings& settings,
                                                    unsigned threads = 0);

/// The bootstrap table: folders,figure,value,95% CI lower,95% CI upper,rounds defined, a row per
/// pair of folders and figure.
std::string bootstrapTable(const AnnotatorAgreement& agreement,
                           const BootstrapSettings& settings, unsigned threads = 0);

/// The heading line of the bootstrap table, without a line end.
std::string_view bootstrapHeading();

}  // namespace fluency
