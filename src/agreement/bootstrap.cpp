// SPDX-License-Identifier: MIT
#include "agreement/bootstrap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include "batch/batch_run.h"
#include "batch/in_order.h"

namespace fluency {

namespace {

// Puts percentile intervals around the pooled tier figures by resampling whole files. countsOf
// flattens a file's tier comparison into an array of counts; a round adds up the arrays of
// randomly drawn files, and tiersOf turns the sums back into a TierAgreement, from which the
// functions in tierFigures compute the figures. Those functions also give the value over the files
// as they are, so value and interval rest on the same formulas. A round's generator depends on the
// seed and the round's number alone, and bootstrapTable repeats the whole for the pairs of
// folders.
constexpr std::string_view kBootstrapHeading =
    "folders,figure,value,95% CI lower,95% CI upper,rounds defined";

/// The counts of a tier comparison that its pooled figures take, one after another.
constexpr std::size_t kPointCounts = 3;
// Must equal the number of counts that countsOf writes, or its index would run past the array:
// four point matches of 3 counts (12), the two tables of pauses and disfluencies, and the table of
// error flags.
constexpr std::size_t kCountsPerPair = 4 * kPointCounts + 2 * kPauseCategories * kPauseCategories +
                                       kErrorFlags * kErrorFlags;
// The factor 2 above covers both category tables only while they are of one size.
static_assert(kPauseCategories == kDisfluencyCategories);
// Each file's counts fit 32 bits (samples of 10 ms over a year would); a round's sums need 64.
using Counts = std::array<std::uint32_t, kCountsPerPair>;
using Sums = std::array<std::uint64_t, kCountsPerPair>;

/// Saturates at the largest 32-bit count.
std::uint32_t count32(std::size_t count) {
  // The minimum is taken before the cast, as a bare cast would wrap 2^32 to 0.
  return static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT32_MAX));
}

// Fixes the layout of the array: matched, onlyA and onlyB of the four matches, then the three
// tables row by row. tiersOf reads by position, so a change here needs the same change there.
Counts countsOf(const TierAgreement& tiers) {
  Counts counts{};
  std::size_t at = 0;
  for (const PointMatch* match : {&tiers.syllables, &tiers.pauseBoundaries, &tiers.unitBoundaries,
                                  &tiers.sentenceBoundaries}) {
    counts[at++] = count32(match->matched);
    counts[at++] = count32(match->onlyA);
    counts[at++] = count32(match->onlyB);
  }
  for (const Confusion* confusion : {&tiers.pauses, &tiers.disfluencies, &tiers.unitErrors}) {
    for (std::size_t a = 0; a < confusion->categories(); ++a) {
      for (std::size_t b = 0; b < confusion->categories(); ++b) {
        counts[at++] = count32(confusion->at(a, b));
      }
    }
  }
  return counts;
}

// Inverse of countsOf for summed counts. The tables of a fresh TierAgreement already have their
// size and hold zeros, so adding a count sets the cell.
TierAgreement tiersOf(const Sums& counts) {
  TierAgreement tiers;
  std::size_t at = 0;
  for (PointMatch* match : {&tiers.syllables, &tiers.pauseBoundaries, &tiers.unitBoundaries,
                            &tiers.sentenceBoundaries}) {
    match->matched = static_cast<std::size_t>(counts[at++]);
    match->onlyA = static_cast<std::size_t>(counts[at++]);
    match->onlyB = static_cast<std::size_t>(counts[at++]);
  }
  for (Confusion* confusion : {&tiers.pauses, &tiers.disfluencies, &tiers.unitErrors}) {
    for (std::size_t a = 0; a < confusion->categories(); ++a) {
      for (std::size_t b = 0; b < confusion->categories(); ++b) {
        confusion->add(a, b, static_cast<std::size_t>(counts[at++]));
      }
    }
  }
  return tiers;
}

using TierFigure = std::pair<const char*, std::function<Figure(const TierAgreement&)>>;

// Built on the first call and kept, so the reference stays valid. The order here is the order of
// the results and of the table's rows, and the position f links a figure to its collected values.
const std::vector<TierFigure>& tierFigures() {
  static const std::vector<TierFigure> figures = {
      {"SYLL F1", [](const TierAgreement& t) { return t.syllables.f1(); }},
      {"PAUS percent agreement", [](const TierAgreement& t) { return percentAgreement(t.pauses); }},
      {"PAUS kappa", [](const TierAgreement& t) { return cohenKappa(t.pauses); }},
      {"PAUS boundary F1", [](const TierAgreement& t) { return t.pauseBoundaries.f1(); }},
      {"ASUN boundary F1", [](const TierAgreement& t) { return t.unitBoundaries.f1(); }},
      {"ASUN error flag kappa", [](const TierAgreement& t) { return cohenKappa(t.unitErrors); }},
      {"DYSF percent agreement",
       [](const TierAgreement& t) { return percentAgreement(t.disfluencies); }},
      {"DYSF kappa", [](const TierAgreement& t) { return cohenKappa(t.disfluencies); }},
      {"SENT boundary F1", [](const TierAgreement& t) { return t.sentenceBoundaries.f1(); }},
  };
  return figures;
}

/// SplitMix64: a small generator whose output is the same on every platform.
struct SplitMix {
  std::uint64_t state;
  std::uint64_t next() {
    // The unsigned addition wraps modulo 2^64 by definition, which the generator counts on.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  /// A whole number below n (at most 2^32), every one alike likely: Lemire's multiply and
  /// shift, with the few draws that would favour some numbers drawn again.
  std::size_t below(std::uint64_t n) {
    // The upper 32 bits of a draw times n fit 64 bits for n up to 2^32. The product's high half is
    // the result: for n = 3 the draw 0x80000000 gives 0x180000000, thus 1.
    std::uint64_t product = (next() >> 32) * n;
    // The threshold is below n, so a low half of n or more can be accepted without the costly
    // remainder.
    if ((product & 0xFFFFFFFFULL) < n) {
      // Equals 2^32 mod n. For n = 3 it is 1, so the draw 0 is rejected and the other 2^32 - 1
      // draws divide evenly among 0, 1 and 2; for a power of two it is 0 and nothing is rejected.
      const std::uint64_t threshold = (0x100000000ULL - n) % n;
      while ((product & 0xFFFFFFFFULL) < threshold) product = (next() >> 32) * n;
    }
    return static_cast<std::size_t>(product >> 32);
  }
};

/// The value at share p of sorted values, interpolated between neighbours (R's type 7).
double quantileOf(const std::vector<double>& sorted, double p) {
  // Needs at least one value, as size() - 1 would wrap on an empty vector. With 1000 values and p
  // = 0.025 the position is 24.975, so the result lies 97.5 % of the way from sorted[24] to
  // sorted[25].
  const double at = p * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  // Keeps the upper neighbour in range for p = 1 or a single value.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

}  // namespace

std::string_view bootstrapHeading() { return kBootstrapHeading; }

std::vector<BootstrapInterval> bootstrapTierFigures(const std::vector<ComparedPair>& pairs,
                                                    const BootstrapSettings& settings,
                                                    unsigned threads) {
  const std::vector<TierFigure>& figures = tierFigures();
  std::vector<BootstrapInterval> result;
  std::vector<Counts> counts;
  counts.reserve(pairs.size());
  TierAgreement pooled;
  for (const ComparedPair& pair : pairs) {
    counts.push_back(countsOf(pair.tiers));
    // Pools the full counts, not the 32-bit ones, so saturation cannot touch the reported value.
    pooled.add(pair.tiers);
  }
  for (const auto& [name, figure] : figures) {
    BootstrapInterval interval;
    interval.figure = name;
    interval.value = figure(pooled);
    result.push_back(std::move(interval));
  }
  // The values stand without intervals then, with defined at 0. Returning here also keeps the draw
  // below from being asked for a number below 0.
  if (settings.rounds == 0 || pairs.empty()) return result;

  std::vector<std::vector<double>> values(figures.size());
  const unsigned workers = threadsFor(settings.rounds, threads);
  // The first of the two longer functions reads shared data and keeps its generator and sums to
  // itself; the shared vectors in values are changed in the second one alone.
  runInOrder<std::vector<Figure>>(
      settings.rounds, workers, 4 * workers, [] { return true; },
      [&](std::size_t round) {
        // The round's own stream: the seed, then the round's number, mixed.
        SplitMix seeding{settings.seed};
        // The number is taken from 1, since 0 would leave round 0 with the bare seed value. The
        // multiplier is odd, so different rounds start from different states.
        SplitMix random{seeding.next() ^ (0xD1B54A32D192ED03ULL * (round + 1))};
        Sums sum{};
        for (std::size_t n = 0; n < counts.size(); ++n) {
          // One draw takes all counts of a file together, which keeps its tiers linked. A file may
          // come up several times in a round or not at all.
          const Counts& drawn = counts[random.below(counts.size())];
          for (std::size_t i = 0; i < kCountsPerPair; ++i) sum[i] += drawn[i];
        }
        const TierAgreement tiers = tiersOf(sum);
        std::vector<Figure> roundFigures;
        for (const auto& entry : figures) roundFigures.push_back(entry.second(tiers));
        return roundFigures;
      },
      [&](std::size_t, std::vector<Figure> roundFigures) {
        for (std::size_t f = 0; f < figures.size(); ++f) {
          // Rounds where a figure is undefined are skipped, not counted as 0, so the figures may
          // end with different numbers of values.
          if (roundFigures[f]) values[f].push_back(*roundFigures[f]);
        }
        return true;
      });
  for (std::size_t f = 0; f < figures.size(); ++f) {
    std::vector<double>& sorted = values[f];
    // quantileOf needs ascending values, and sorting also makes the order in which rounds were
    // collected irrelevant.
    std::sort(sorted.begin(), sorted.end());
    result[f].defined = sorted.size();
    // A figure that no round defined keeps empty limits, and quantileOf is spared an empty vector.
    if (sorted.empty()) continue;
    result[f].lower = quantileOf(sorted, 0.025);
    result[f].upper = quantileOf(sorted, 0.975);
  }
  return result;
}

// The same settings serve the pairs of folders, so two pairs with equally many files draw the same
// file positions. The fields are joined without quoting, which works because the names in
// tierFigures have no commas.
std::string bootstrapTable(const AnnotatorAgreement& agreement,
                           const BootstrapSettings& settings, unsigned threads) {
  std::string table(kBootstrapHeading);
  table += kTableLineEnd;
  for (const FolderPairAgreement& pair : agreement.pairs) {
    const std::string name = folderLetter(pair.first) + "-" + folderLetter(pair.second);
    for (const BootstrapInterval& interval :
         bootstrapTierFigures(pair.agreement.pairs, settings, threads)) {
      table += name + "," + interval.figure + "," + figureText(interval.value) + "," +
               figureText(interval.lower) + "," + figureText(interval.upper) + "," +
               std::to_string(interval.defined);
      table += kTableLineEnd;
    }
  }
  return table;
}

}  // namespace fluency
