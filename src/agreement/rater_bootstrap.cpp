// SPDX-License-Identifier: MIT
#include "agreement/rater_bootstrap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "agreement/resampling.h"
#include "batch/batch_run.h"

namespace fluency {

namespace {

using RaterFigure = std::pair<const char*, std::function<Figure(const RaterTiers&)>>;

/// The figures, named as the tier table's columns name them.
const std::vector<RaterFigure>& raterFigures() {
  // Built once, on the first call, and only read afterwards, so the rounds can share it across
  // threads. The order here is the order of the result's entries and of each round's figures,
  // which are matched by index. A name must hold no comma, since raterBootstrapRows writes it
  // unquoted.
  static const std::vector<RaterFigure> figures = {
      {"PAUS pairwise percent agreement",
       [](const RaterTiers& t) { return pairwisePercentAgreement(t.pauses); }},
      {"PAUS Fleiss kappa", [](const RaterTiers& t) { return fleissKappa(t.pauses); }},
      {"PAUS Krippendorff alpha (nominal)",
       [](const RaterTiers& t) { return krippendorffAlphaNominal(t.pauses); }},
      {"DYSF pairwise percent agreement",
       [](const RaterTiers& t) { return pairwisePercentAgreement(t.disfluencies); }},
      {"DYSF Fleiss kappa", [](const RaterTiers& t) { return fleissKappa(t.disfluencies); }},
      {"DYSF Krippendorff alpha (nominal)",
       [](const RaterTiers& t) { return krippendorffAlphaNominal(t.disfluencies); }},
      {"ASUN error flag pairwise percent agreement",
       [](const RaterTiers& t) { return pairwisePercentAgreement(t.unitFlags); }},
      {"ASUN error flag Fleiss kappa",
       [](const RaterTiers& t) { return fleissKappa(t.unitFlags); }},
      {"ASUN error flag Krippendorff alpha (nominal)",
       [](const RaterTiers& t) { return krippendorffAlphaNominal(t.unitFlags); }},
  };
  return figures;
}

}  // namespace

// The values come from the pooled tallies, the intervals from rounds that add up prepared rows of
// numbers instead of whole RaterTiers. Entry f of the result, of figures and of the intervals
// stands for the same figure.
std::vector<BootstrapInterval> bootstrapRaterFigures(const std::vector<RaterTiers>& responses,
                                                     const BootstrapSettings& settings,
                                                     unsigned threads) {
  const std::vector<RaterFigure>& figures = raterFigures();
  // The first response sets the number of raters for the pooled tally and for every round, so all
  // responses must be tallied over the same number of raters.
  const std::size_t raters = responses.empty() ? 0 : responses.front().pauses.raters();
  RaterTiers pooled(raters);
  for (const RaterTiers& response : responses) pooled.add(response);
  std::vector<BootstrapInterval> result;
  for (const auto& [name, figure] : figures) {
    BootstrapInterval interval;
    interval.figure = name;
    interval.value = figure(pooled);
    result.push_back(std::move(interval));
  }
  // The values stay in place; the bounds are left without a value and defined stays 0.
  if (settings.rounds == 0 || responses.empty()) return result;

  // Each response's three tallies as one row of whole numbers (units, squares, totals), so
  // that a round adds rows; the sums are of whole numbers, exact in any order.
  const auto tallies = [](const RaterTiers& t) {
    // This order must match the list that unpacks a round's sums below, or counts would land in
    // another tier's tally.
    return std::array<const CategoryTally*, 3>{&t.pauses, &t.disfluencies, &t.unitFlags};
  };
  std::size_t width = 0;
  // Two columns for units and squares, then one per category: tallies of 2, 3 and 2 categories
  // would give 4 + 5 + 4 = 13. Each response must have the pooled tallies' category counts,
  // because row r is found at r * width.
  for (const CategoryTally* tally : tallies(pooled)) width += 2 + tally->categories();
  std::vector<std::uint64_t> rows;
  rows.reserve(responses.size() * width);
  for (const RaterTiers& response : responses) {
    for (const CategoryTally* tally : tallies(response)) {
      rows.push_back(tally->units());
      rows.push_back(static_cast<std::uint64_t>(tally->squares()));
      for (std::size_t c = 0; c < tally->categories(); ++c) rows.push_back(tally->total(c));
    }
  }
  const std::vector<RoundsInterval> intervals = bootstrapIntervals(
      settings.rounds, settings.seed, figures.size(), threads, [&](SplitMix& random) {
        std::vector<std::uint64_t> sums(width, 0);
        for (std::size_t n = 0; n < responses.size(); ++n) {
          // A response drawn twice has its whole row added twice, so its three tiers stay together
          // in the round.
          const std::uint64_t* row = rows.data() + random.below(responses.size()) * width;
          for (std::size_t i = 0; i < width; ++i) sums[i] += row[i];
        }
        RaterTiers drawn(raters);
        std::size_t at = 0;
        // The position at moves through the sums in the order they were packed: units, squares,
        // then as many totals as the freshly built tally has categories.
        for (CategoryTally* tally : {&drawn.pauses, &drawn.disfluencies, &drawn.unitFlags}) {
          const std::size_t units = sums[at++];
          const auto squares = static_cast<double>(sums[at++]);
          std::vector<std::size_t> totals(
              sums.begin() + static_cast<std::ptrdiff_t>(at),
              sums.begin() + static_cast<std::ptrdiff_t>(at + tally->categories()));
          at += tally->categories();
          *tally = CategoryTally::ofSums(raters, units, squares, std::move(totals));
        }
        std::vector<Figure> roundFigures;
        for (const auto& entry : figures) roundFigures.push_back(entry.second(drawn));
        return roundFigures;
      });
  for (std::size_t f = 0; f < figures.size(); ++f) {
    result[f].lower = intervals[f].lower;
    result[f].upper = intervals[f].upper;
    result[f].defined = intervals[f].defined;
  }
  return result;
}

std::string raterBootstrapRows(const AnnotatorAgreement& agreement,
                               const BootstrapSettings& settings, unsigned threads) {
  std::string rows;
  // Tested before any resampling, so with two folders no round is run.
  if (agreement.folders.size() < 3) return rows;
  for (const BootstrapInterval& interval :
       bootstrapRaterFigures(agreement.tiers, settings, threads)) {
    rows += "all," + interval.figure + "," + figureText(interval.value) + "," +
            figureText(interval.lower) + "," + figureText(interval.upper) + "," +
            std::to_string(interval.defined);
    rows += kTableLineEnd;
  }
  return rows;
}

}  // namespace fluency
