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

constexpr std::string_view kBootstrapHeading =
    "folders,figure,value,95% CI lower,95% CI upper,rounds defined";

/// The counts of a tier comparison that its pooled figures take, one after another.
constexpr std::size_t kPointCounts = 3;
constexpr std::size_t kCountsPerPair = 4 * kPointCounts + 2 * kPauseCategories * kPauseCategories +
                                       kErrorFlags * kErrorFlags;
static_assert(kPauseCategories == kDisfluencyCategories);
// Each file's counts fit 32 bits (samples of 10 ms over a year would); a round's sums need 64.
using Counts = std::array<std::uint32_t, kCountsPerPair>;
using Sums = std::array<std::uint64_t, kCountsPerPair>;

/// Saturates at the largest 32-bit count.
std::uint32_t count32(std::size_t count) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT32_MAX));
}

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

constexpr std::size_t kTierFigures = 9;

const std::array<TierFigure, kTierFigures>& tierFigures() {
  static const std::array<TierFigure, kTierFigures> figures = {{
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
  }};
  return figures;
}

/// SplitMix64: a small generator whose output is the same on every platform.
struct SplitMix {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  /// A whole number below n (at most 2^32), every one alike likely: Lemire's multiply and
  /// shift, with the few draws that would favour some numbers drawn again.
  std::size_t below(std::uint64_t n) {
    std::uint64_t product = (next() >> 32) * n;
    if ((product & 0xFFFFFFFFULL) < n) {
      const std::uint64_t threshold = (0x100000000ULL - n) % n;
      while ((product & 0xFFFFFFFFULL) < threshold) product = (next() >> 32) * n;
    }
    return static_cast<std::size_t>(product >> 32);
  }
};

/// The value at share p of sorted values, interpolated between neighbours (R's type 7).
double quantileOf(const std::vector<double>& sorted, double p) {
  const double at = p * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

/// The generator of one round: the seed, then the round's number, mixed, so that a round draws
/// the same files on any thread.
SplitMix roundStream(std::uint64_t seed, std::size_t round) {
  SplitMix seeding{seed};
  return SplitMix{seeding.next() ^ (0xD1B54A32D192ED03ULL * (round + 1))};
}

/// The counts of every file, packed: only the places of Counts that some file holds above 0,
/// a file's after another's.
struct Columns {
  std::vector<std::size_t> places;  ///< the places in Counts kept, in order
  std::vector<std::uint32_t> packed;
  bool narrow = false;  ///< no sum of as many counts as there are files passes 32 bits
};

Columns columnsOf(const std::vector<Counts>& counts) {
  Columns columns;
  Counts largest{};
  for (const Counts& file : counts) {
    for (std::size_t i = 0; i < kCountsPerPair; ++i) largest[i] = std::max(largest[i], file[i]);
  }
  columns.narrow = true;
  for (std::size_t i = 0; i < kCountsPerPair; ++i) {
    if (largest[i] == 0) continue;
    columns.places.push_back(i);
    columns.narrow = columns.narrow && std::uint64_t{largest[i]} * counts.size() <= UINT32_MAX;
  }
  columns.packed.reserve(counts.size() * columns.places.size());
  for (const Counts& file : counts) {
    for (const std::size_t place : columns.places) columns.packed.push_back(file[place]);
  }
  return columns;
}

/// The counts of a round: files drawn with replacement, as many as there are, their counts
/// added up.
template <typename Sum>
Sums sumsOfRound(const Columns& columns, std::size_t files, SplitMix random) {
  const std::size_t width = columns.places.size();
  thread_local std::vector<Sum> sum;
  sum.assign(width, 0);
  const std::uint32_t* packed = columns.packed.data();
  for (std::size_t n = 0; n < files; ++n) {
    const std::uint32_t* drawn = packed + random.below(files) * width;
    for (std::size_t i = 0; i < width; ++i) sum[i] += drawn[i];
  }
  Sums sums{};
  for (std::size_t i = 0; i < width; ++i) sums[columns.places[i]] = sum[i];
  return sums;
}

}  // namespace

std::string_view bootstrapHeading() { return kBootstrapHeading; }

std::vector<BootstrapInterval> bootstrapTierFigures(const std::vector<ComparedPair>& pairs,
                                                    const BootstrapSettings& settings,
                                                    unsigned threads) {
  const auto& figures = tierFigures();
  std::vector<BootstrapInterval> result;
  std::vector<Counts> counts;
  counts.reserve(pairs.size());
  TierAgreement pooled;
  for (const ComparedPair& pair : pairs) {
    counts.push_back(countsOf(pair.tiers));
    pooled.add(pair.tiers);
  }
  for (const auto& [name, figure] : figures) {
    BootstrapInterval interval;
    interval.figure = name;
    interval.value = figure(pooled);
    result.push_back(std::move(interval));
  }
  if (settings.rounds == 0 || pairs.empty()) return result;

  // A round adds up as many files' counts as there are files: only the counts that some file
  // has (a category pair nobody chose adds nothing), side by side, and in 32 bits when no sum
  // of that many can pass them.
  const Columns columns = columnsOf(counts);
  const auto roundSums = columns.narrow ? &sumsOfRound<std::uint32_t> : &sumsOfRound<std::uint64_t>;
  std::vector<std::vector<double>> values(figures.size());
  const unsigned workers = threadsFor(settings.rounds, threads);
  runInOrder<std::array<Figure, kTierFigures>>(
      settings.rounds, workers, 4 * workers, [] { return true; },
      [&](std::size_t round) {
        const TierAgreement tiers = tiersOf(roundSums(columns, counts.size(),
                                                      roundStream(settings.seed, round)));
        std::array<Figure, kTierFigures> roundFigures;
        for (std::size_t f = 0; f < figures.size(); ++f) roundFigures[f] = figures[f].second(tiers);
        return roundFigures;
      },
      [&](std::size_t, const std::array<Figure, kTierFigures>& roundFigures) {
        for (std::size_t f = 0; f < figures.size(); ++f) {
          if (roundFigures[f]) values[f].push_back(*roundFigures[f]);
        }
        return true;
      });
  for (std::size_t f = 0; f < figures.size(); ++f) {
    std::vector<double>& sorted = values[f];
    std::sort(sorted.begin(), sorted.end());
    result[f].defined = sorted.size();
    if (sorted.empty()) continue;
    result[f].lower = quantileOf(sorted, 0.025);
    result[f].upper = quantileOf(sorted, 0.975);
  }
  return result;
}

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
