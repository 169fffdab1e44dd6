// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "agreement/bootstrap.h"
#include "agreement/rater_tiers.h"

namespace fluency {

/// The pooled figures of all annotators together (the PAUS and DYSF samples' and the AS-unit
/// flags' pairwise percent agreement, Fleiss' kappa and nominal alpha), each with its 95 %
/// percentile interval over rounds of as many responses as were compared, drawn with
/// replacement, each round from its own stream of the seed: the same on any number of threads
/// (0: one per hardware thread).
std::vector<BootstrapInterval> bootstrapRaterFigures(const std::vector<RaterTiers>& responses,
                                                     const BootstrapSettings& settings,
                                                     unsigned threads = 0);

/// With three folders or more, the rows of the bootstrap table for all annotators together
/// (folders "all", then as a pair's rows), each ending in the platform's line end; with two,
/// nothing.
std::string raterBootstrapRows(const AnnotatorAgreement& agreement,
                               const BootstrapSettings& settings, unsigned threads = 0);

}  // namespace fluency
