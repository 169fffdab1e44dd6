// SPDX-License-Identifier: MIT
#include "agreement/agreement_run.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"
#include "batch/batch_run.h"
#include "batch/in_order.h"
#include "batch/number_format.h"
#include "common/file_access.h"

namespace fluency {

namespace {

constexpr std::string_view kMeasureHeading =
    "measure,N,pairs left out (N/A),mean A,mean B,mean difference (B - A),"
    "lower limit of agreement,upper limit of agreement,mean absolute difference,Pearson r,"
    "\"ICC(A,1)\",\"ICC(A,1) 95% CI lower\",\"ICC(A,1) 95% CI upper\"";

constexpr std::string_view kTierHeading =
    "file,SYLL matched,SYLL A only,SYLL B only,SYLL F1,SYLL mean absolute offset,"
    "PAUS samples,PAUS percent agreement,PAUS kappa,PAUS boundary F1,"
    "ASUN boundary F1,ASUN units matched,ASUN error flag percent agreement,"
    "ASUN error flag kappa,ASUN clause count percent exact,"
    "DYSF samples,DYSF percent agreement,DYSF kappa,SENT boundary F1";

/// Results made ahead of the one committed next, per thread (as in the run).
constexpr std::size_t kAheadPerThread = 16;

/// The data file names of a folder, in byte order, or why it cannot be listed.
Result<std::vector<std::string>> sortedDataFiles(const std::string& folder) {
  Result<std::vector<std::string>> names = listDataFiles(folder);
  if (names) std::sort(names->begin(), names->end());
  return names;
}

/// The 64 values of one file as numbers, where they are numbers (not N/A): what the statistics
/// take, a fraction of the size of the values themselves.
struct MeasureNumbers {
  std::array<double, kMeasureCount> value{};
  std::bitset<kMeasureCount> available;
};

MeasureNumbers numbersOf(const Measures& measures) {
  MeasureNumbers numbers;
  std::size_t m = 0;
  for (const MeasureValue& value : measures) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
      numbers.value[m] = static_cast<double>(*integer);
      numbers.available.set(m);
    } else if (const auto* real = std::get_if<double>(&value)) {
      // An infinite ratio (a division by zero) carries no figure: it counts as N/A.
      if (std::isfinite(*real)) {
        numbers.value[m] = *real;
        numbers.available.set(m);
      }
    }
    ++m;
  }
  return numbers;
}

/// One pair analysed on any thread: both sides' measures and the tier comparison, or why a
/// side failed.
struct PairOutcome {
  MeasureNumbers a;
  MeasureNumbers b;
  std::string why;
  TierAgreement tiers;
  std::string view;
};

/// The run's reader and measures over one data file (one side of a pair), as the run's per-file
/// step takes them, without the table row and the placement details that only the run and its
/// report use; or why the file could not be analysed. The items go into items, which is
/// emptied first but keeps its room.
Result<Measures> analyseSide(const std::string& path, const std::string& name, TierItems& items) {
  for (auto* tier : {&items.SYLL, &items.PAUS, &items.ASUN, &items.DYSF, &items.SENT}) {
    tier->clear();
  }
  items.names.clear();
  try {
    Result<TierContents> tiers = readTiers(path, &items);
    if (!tiers) return tiers.failure();
    return computeMeasures(*tiers);
  } catch (const std::exception& e) {
    return notAnalysed(name, e);
  }
}

/// Why a pair is left out: the diagnostic of each side that failed; empty when neither did.
template <typename T>
std::string whyLeftOut(const Result<T>& a, const Result<T>& b) {
  std::string why;
  if (!a) why = "A:" + diagnosticLine(a.failure());
  if (!b) {
    if (!why.empty()) why += "; ";
    why += "B:" + diagnosticLine(b.failure());
  }
  return why;
}

/// A pair for a page: both sides as the run's report takes them, and the view made of them.
PairOutcome viewPair(const AgreementFolders& folders, const std::string& name, std::size_t index,
                     const AgreementSettings& settings, const PairView& view) {
  const FileResult a = analyseDataFile(entryPath(folders.folderA, name), name, true);
  const FileResult b = analyseDataFile(entryPath(folders.folderB, name), name, true);
  PairOutcome outcome;
  outcome.why = whyLeftOut(a, b);
  if (!outcome.why.empty()) return outcome;
  const FileAnalysis& sideA = *a->analysis;
  const FileAnalysis& sideB = *b->analysis;
  std::vector<Disagreement> disagreements;
  outcome.tiers = compareTiers(sideA.items, sideB.items, settings, &disagreements);
  outcome.a = numbersOf(sideA.measures);
  outcome.b = numbersOf(sideB.measures);
  outcome.view = view(index, sideA, sideB, disagreements);
  return outcome;
}

PairOutcome analysePair(const AgreementFolders& folders, const std::string& name,
                        const AgreementSettings& settings) {
  // Each thread keeps both sides' item lists from pair to pair: emptied, not freed, so that
  // they grow once per thread rather than for every file.
  thread_local TierItems itemsA;
  thread_local TierItems itemsB;
  const Result<Measures> a = analyseSide(entryPath(folders.folderA, name), name, itemsA);
  const Result<Measures> b = analyseSide(entryPath(folders.folderB, name), name, itemsB);
  PairOutcome outcome;
  outcome.why = whyLeftOut(a, b);
  if (!outcome.why.empty()) return outcome;
  outcome.tiers = compareTiers(itemsA, itemsB, settings);
  outcome.a = numbersOf(*a);
  outcome.b = numbersOf(*b);
  return outcome;
}

/// A share of count in total, in percent; nullopt when total is 0.
Figure percent(std::size_t count, std::size_t total) {
  if (total == 0) return std::nullopt;
  return static_cast<double>(count) / static_cast<double>(total) * 100.0;
}

void appendRow(std::string& table, std::string_view first, const std::vector<std::string>& cells) {
  table += first;
  for (const std::string& text : cells) {
    table += ',';
    table += text;
  }
  table += kTableLineEnd;
}

}  // namespace

Result<FolderAgreement> compareFolders(const AgreementFolders& folders,
                                       const AgreementSettings& settings, unsigned workers,
                                       const PairView& view) {
  try {
    const auto namesA = sortedDataFiles(folders.folderA);
    if (!namesA) return namesA.failure();
    const auto namesB = sortedDataFiles(folders.folderB);
    if (!namesB) return namesB.failure();

    FolderAgreement agreement;
    std::vector<std::string> paired;
    std::set_intersection(namesA->begin(), namesA->end(), namesB->begin(), namesB->end(),
                          std::back_inserter(paired));
    const auto leaveOutUnpaired = [&](const std::vector<std::string>& mine,
                                      const std::vector<std::string>& theirs, const char* why) {
      std::vector<std::string> only;
      std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                          std::back_inserter(only));
      for (std::string& name : only) agreement.leftOut.push_back({std::move(name), why});
    };
    leaveOutUnpaired(*namesA, *namesB, "only in A");
    leaveOutUnpaired(*namesB, *namesA, "only in B");

    std::vector<std::pair<MeasureNumbers, MeasureNumbers>> values;
    values.reserve(paired.size());
    const unsigned threads = threadsFor(paired.size(), workers);
    runInOrder<PairOutcome>(
        paired.size(), threads, kAheadPerThread * threads, [] { return true; },
        [&](std::size_t i) {
          return view ? viewPair(folders, paired[i], i, settings, view)
                      : analysePair(folders, paired[i], settings);
        },
        [&](std::size_t i, PairOutcome outcome) {
          if (!outcome.why.empty()) {
            agreement.leftOut.push_back({paired[i], std::move(outcome.why)});
            return true;
          }
          agreement.pooled.add(outcome.tiers);
          agreement.pairs.push_back({paired[i], std::move(outcome.tiers), std::move(outcome.view)});
          values.emplace_back(outcome.a, outcome.b);
          return true;
        });
    std::stable_sort(agreement.leftOut.begin(), agreement.leftOut.end(),
                     [](const LeftOutFile& x, const LeftOutFile& y) { return x.name < y.name; });

    for (std::size_t m = 0; m < kMeasureCount; ++m) {
      MeasureAgreement& result = agreement.measures[m];
      for (std::size_t p = 0; p < values.size(); ++p) {
        const auto& [numbersA, numbersB] = values[p];
        if (!numbersA.available[m] || !numbersB.available[m]) {
          ++result.notAvailable;
          continue;
        }
        result.a.push_back(numbersA.value[m]);
        result.b.push_back(numbersB.value[m]);
        result.pair.push_back(p);
      }
      result.figures = pairedAgreement(result.a, result.b);
    }
    return agreement;
  } catch (const std::exception& e) {
    return Diagnostic{{}, 0, std::string("The comparison stopped: ") + e.what()};
  }
}

std::string figureText(const Figure& figure) {
  return figure ? formatReal(*figure) : std::string("N/A");
}

std::vector<std::string> measureFigureTexts(const MeasureAgreement& measure) {
  const PairedAgreement& f = measure.figures;
  return {std::to_string(f.count),      std::to_string(measure.notAvailable),
          figureText(f.meanA),          figureText(f.meanB),
          figureText(f.meanDifference), figureText(f.lowerLimit),
          figureText(f.upperLimit),     figureText(f.meanAbsoluteDifference),
          figureText(f.pearson),        figureText(f.icc.value),
          figureText(f.icc.lower),      figureText(f.icc.upper)};
}

std::vector<std::string> tierFigureTexts(const TierAgreement& tiers) {
  return {std::to_string(tiers.syllables.matched),
          std::to_string(tiers.syllables.onlyA),
          std::to_string(tiers.syllables.onlyB),
          figureText(tiers.syllables.f1()),
          figureText(tiers.syllables.meanOffset()),
          std::to_string(tiers.pauses.total()),
          figureText(percentAgreement(tiers.pauses)),
          figureText(cohenKappa(tiers.pauses)),
          figureText(tiers.pauseBoundaries.f1()),
          figureText(tiers.unitBoundaries.f1()),
          std::to_string(tiers.unitsMatched),
          figureText(percentAgreement(tiers.unitErrors)),
          figureText(cohenKappa(tiers.unitErrors)),
          figureText(percent(tiers.clausesSame, tiers.unitsMatched)),
          std::to_string(tiers.disfluencies.total()),
          figureText(percentAgreement(tiers.disfluencies)),
          figureText(cohenKappa(tiers.disfluencies)),
          figureText(tiers.sentenceBoundaries.f1())};
}

std::string_view measureAgreementHeading() { return kMeasureHeading; }

std::string_view tierAgreementHeading() { return kTierHeading; }

std::string measureAgreementTable(const FolderAgreement& agreement) {
  std::string table(kMeasureHeading);
  table += kTableLineEnd;
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    appendRow(table, kMeasureTable[m].title, measureFigureTexts(agreement.measures[m]));
  }
  return table;
}

std::string tierAgreementTable(const FolderAgreement& agreement) {
  std::string table(kTierHeading);
  table += kTableLineEnd;
  for (const ComparedPair& pair : agreement.pairs) {
    appendRow(table, identifierCell(pair.name), tierFigureTexts(pair.tiers));
  }
  appendRow(table, "all pairs", tierFigureTexts(agreement.pooled));
  return table;
}

}  // namespace fluency
