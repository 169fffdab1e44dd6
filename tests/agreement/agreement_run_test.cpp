// SPDX-License-Identifier: MIT
// Two folders compared: pairing by name, files left out, N/A pairs, and a folder compared with
// itself.
#include "agreement/agreement_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "test_support.h"

namespace fluency {
namespace {

using testing::TempFolder;

/// The agreement on one measure, named as the measure table names it.
const MeasureAgreement& on(const FolderAgreement& agreement, Measure measure) {
  // The enumerators count from 1 and the array from 0, hence the subtraction; a measure of value 0
  // would wrap round to a huge index.
  return agreement.measures[static_cast<std::size_t>(measure) - 1];
}

std::string example(const std::string& name) {
  return TempFolder::readFile(std::string(TALVEX_EXAMPLES) + "/" + name);
}

// The order matters: the first folder is the one reported as A, the second as B.
AgreementFolders foldersOf(const TempFolder& a, const TempFolder& b) { return {a.dir(), b.dir()}; }

// Analyses the file on its own to get the text the comparison should report for it. It takes
// failure() without a check, so it is only for files whose analysis fails. The name is appended
// directly, so dir() has to end in a separator.
std::string diagnosticOf(const TempFolder& folder, const std::string& name) {
  return diagnosticLine(analyseDataFile(folder.dir() + name, name).failure());
}

TEST(AgreementRun, PairsByNameAndListsWhatItLeavesOut) {
  TempFolder a;
  TempFolder b;
  const std::string worked = testing::textGrid(testing::workedExampleTiers());
  // These four go into both folders, but only two may come back as pairs. The other two, with
  // another extension or a leading dot, must appear neither as pairs nor among the files left out.
  for (const TempFolder* folder : {&a, &b}) {
    folder->write("s01.TextGrid", example("s01.TextGrid"));
    folder->write("w.TextGrid", worked);
    folder->write("notes.txt", "not data");
    folder->write(".w.TextGrid", worked);
  }
  a.write("onlyA.TextGrid", worked);
  b.write("onlyB.TextGrid", worked);
  a.write("broken.TextGrid", "File type = \"ooTextFile\"\n");
  b.write("broken.TextGrid", worked);
  a.write("both.TextGrid", "x");
  b.write("both.TextGrid", "y");
  a.write("failsB.TextGrid", worked);
  // Half the text is cut away, so this name is readable in A and fails in B, the reverse of
  // broken.TextGrid.
  b.write("failsB.TextGrid", worked.substr(0, worked.size() / 2));

  // A page's view changes nothing of what is compared and left out: each file takes one step.
  // Its index is the pair's place among the names both folders have (failing files included).
  const PairView view = [](std::size_t index, const FileAnalysis& fileA, const FileAnalysis& fileB,
                           const std::vector<Disagreement>&) {
    return std::to_string(index) + " " + fileA.name + " " + fileB.name;
  };
  // The result must not depend on the number of workers or on the view. A default-constructed
  // PairView is empty and tests as false, which the checks below use to expect an empty view text.
  for (const auto& [workers, pairView] : {std::pair{1U, PairView()}, std::pair{3U, PairView()},
                                          std::pair{1U, view}, std::pair{3U, view}}) {
    SCOPED_TRACE(std::to_string(workers) + (pairView ? " threads, with a view" : " threads"));
    const Result<FolderAgreement> agreement =
        compareFolders(foldersOf(a, b), {}, workers, pairView);
    ASSERT_TRUE(agreement);
    ASSERT_EQ(agreement->pairs.size(), 2u);
    EXPECT_EQ(agreement->pairs[0].name, "s01.TextGrid");
    EXPECT_EQ(agreement->pairs[1].name, "w.TextGrid");
    // The shared names in order are both, broken, failsB, s01 and w, so s01 has index 3 although
    // it is the first pair to succeed. onlyA and onlyB take no index.
    EXPECT_EQ(agreement->pairs[0].view, pairView ? "3 s01.TextGrid s01.TextGrid" : "");
    EXPECT_EQ(agreement->pairs[1].view, pairView ? "4 w.TextGrid w.TextGrid" : "");
    // The order is by name, whatever the reason. A name that fails on both sides gets one entry
    // with both diagnostics, not two entries.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"both.TextGrid",
         "A:" + diagnosticOf(a, "both.TextGrid") + "; B:" + diagnosticOf(b, "both.TextGrid")},
        {"broken.TextGrid", "A:" + diagnosticOf(a, "broken.TextGrid")},
        {"failsB.TextGrid", "B:" + diagnosticOf(b, "failsB.TextGrid")},
        {"onlyA.TextGrid", "only in A"},
        {"onlyB.TextGrid", "only in B"},
    };
    // The loop below indexes both lists, so a difference in length has to stop the test here.
    ASSERT_EQ(agreement->leftOut.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(agreement->leftOut[i].name, expected[i].first);
      EXPECT_EQ(agreement->leftOut[i].why, expected[i].second);
    }
    EXPECT_EQ(on(*agreement, Measure::total_response_time).figures.count, 2u);
  }
}

TEST(AgreementRun, LeavesOutPairsWithNotAvailableOnEitherSide) {
  TempFolder a;
  TempFolder b;
  std::vector<testing::Tier> unflagged = testing::workedExampleTiers();
  // Only labelled intervals are changed; the empty ones stay empty, so the number of units is the
  // same as in the worked example.
  for (testing::Item& item : unflagged[2].intervals) {
    if (!item.label.empty()) item.label = "e";
  }
  const std::string worked = testing::textGrid(testing::workedExampleTiers());
  const std::string without = testing::textGrid(unflagged);
  a.write("p1.TextGrid", worked);
  b.write("p1.TextGrid", without);  // no flagged AS-unit: "7. error-free AS-unit ratio" is N/A
  a.write("p2.TextGrid", without);
  b.write("p2.TextGrid", without);
  for (const char* name : {"p3.TextGrid", "p4.TextGrid", "p5.TextGrid"}) {
    a.write(name, worked);
    b.write(name, worked);
  }
  const Result<FolderAgreement> agreement = compareFolders(foldersOf(a, b), {});
  ASSERT_TRUE(agreement);
  const MeasureAgreement& ratio = on(*agreement, Measure::correct_ASunit_rate);
  // p1 lacks the ratio in B and p2 in both folders, and each counts once: 2 not available, leaving
  // p3, p4 and p5. The response time exists in all five pairs.
  EXPECT_EQ(ratio.notAvailable, 2u);
  EXPECT_EQ(ratio.figures.count, 3u);
  EXPECT_EQ(on(*agreement, Measure::total_response_time).notAvailable, 0u);
  EXPECT_EQ(on(*agreement, Measure::total_response_time).figures.count, 5u);
  const std::string table = measureAgreementTable(*agreement);
  // The newlines at both ends make this match a whole row. Three pairs of 50.0 have zero
  // differences but no variance, so the last four columns, the correlation and the ICC with its
  // bounds, are N/A.
  EXPECT_NE(
      table.find("\n7. error-free AS-unit ratio,3,2,50.0,50.0,0.0,0.0,0.0,0.0,N/A,N/A,N/A,N/A\n"),
      std::string::npos)
      << table;
}

/// The text of a TextGrid with every time multiplied by factor.
std::string scaledTimes(const std::string& grid, double factor) {
  std::string out;
  std::size_t at = 0;
  while (at < grid.size()) {
    std::size_t end = grid.find('\n', at);
    // A last line without a newline is still handled; the output then gains one.
    if (end == std::string::npos) end = grid.size();
    std::string line = grid.substr(at, end - at);
    at = end + 1;
    for (const char* key : {"xmin = ", "xmax = ", "number = ", "time = "}) {
      const std::size_t found = line.find(key);
      if (found == std::string::npos) continue;
      const std::size_t from = found + std::string(key).size();
      const double time = std::stod(line.substr(from));
      char text[64];
      // Seventeen significant digits are enough to read back exactly the same double, which
      // matters for times this small.
      std::snprintf(text, sizeof text, "%.17g", time * factor);
      // Whatever followed the number on the line is dropped. Other lines, such as interval counts
      // and labels, pass through unchanged.
      line = line.substr(0, from) + text;
    }
    out += line + "\n";
  }
  return out;
}

TEST(AgreementRun, AnInfiniteValueCountsAsNotAvailable) {
  // Times near the smallest normal double: the rates overflow to inf.
  TempFolder a;
  TempFolder b;
  // A double ends near 1.8e308, so dividing 100 by 1e-307 already gives inf.
  const std::string tiny = scaledTimes(example("s01.TextGrid"), 1e-307);
  for (TempFolder* folder : {&a, &b}) {
    folder->write("tiny.TextGrid", tiny);
    folder->write("s01.TextGrid", example("s01.TextGrid"));
  }
  const Result<FolderAgreement> agreement = compareFolders(foldersOf(a, b), {});
  ASSERT_TRUE(agreement);
  // The tiny file remains a pair; it is only the affected measure that leaves it out, as the
  // counts of 1 and 1 below show.
  ASSERT_EQ(agreement->pairs.size(), 2u);
  const MeasureAgreement& rate = on(*agreement, Measure::speech_rate);
  EXPECT_EQ(rate.notAvailable, 1u);
  EXPECT_EQ(rate.figures.count, 1u);
  for (const double value : rate.a) EXPECT_TRUE(std::isfinite(value));
}

/// A random annotation: the worked example's tiers with labels drawn from the words the reader
/// tests for, near misses and empty ones, and syllables dropped at random.
std::string randomGrid(std::mt19937& random) {
  // The list must not be empty, as the remainder by its size would be undefined.
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  std::vector<testing::Tier> tiers = testing::workedExampleTiers();
  // Indexed by tier. The first entry is a placeholder for the point tier, which the loop below
  // skips by starting at 1.
  const std::vector<std::vector<std::string>> labels = {
      {},
      {"sounding", "silent", "fp", "dm", "silent dm", "", "Silent"},
      {"e", "e-2", "E+1", "e+-", "", "e12", "x3"},
      {"", "SC", "RP", "RPST", "RF", "ST"},
      {"", "S", "s", "x"}};
  for (std::size_t t = 1; t < tiers.size(); ++t) {
    for (testing::Item& item : tiers[t].intervals) item.label = pick(labels[t]);
  }
  // Drops about one syllable in four. These draws follow those for the labels, so changing the
  // order would change every later file made from the same generator.
  std::erase_if(tiers[0].points, [&](const std::string&) { return random() % 4 == 0; });
  return testing::textGrid(tiers);
}

TEST(AgreementRun, AFolderAgreesPerfectlyWithItself) {
  TempFolder folder;
  for (const char* name : {"s01", "s02", "s03", "s04", "s05"}) {
    folder.write(std::string(name) + ".TextGrid", example(std::string(name) + ".TextGrid"));
  }
  // The fixed seed, used without a library distribution, gives the same draws on every run.
  std::mt19937 random(11);
  for (int i = 0; i < 40; ++i) folder.write(std::to_string(i) + "r.TextGrid", randomGrid(random));
  const Result<FolderAgreement> agreement = compareFolders(foldersOf(folder, folder), {});
  ASSERT_TRUE(agreement);
  // A random file that cannot be analysed fails on both sides alike.
  for (const LeftOutFile& left : agreement->leftOut) {
    EXPECT_TRUE(left.why.starts_with("A:") && left.why.find("; B:") != std::string::npos)
        << left.why;
  }
  // Five examples and 40 random files: each name must end up as a pair or as left out.
  EXPECT_EQ(agreement->pairs.size() + agreement->leftOut.size(), 45u);
  // At most five files may fail, so that the checks below still have plenty to compare.
  EXPECT_GE(agreement->pairs.size(), 40u);

  // An unset figure passes, since some are undefined for some files. The last two checks of the
  // test make sure that not everything is unset.
  const auto expectPerfect = [](const Figure& figure, double perfect, const char* what) {
    SCOPED_TRACE(what);
    if (figure) {
      EXPECT_EQ(*figure, perfect);
    }
  };
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    SCOPED_TRACE(kMeasureTable[m].title);
    const PairedAgreement& figures = agreement->measures[m].figures;
    EXPECT_EQ(figures.meanA, figures.meanB);
    expectPerfect(figures.meanDifference, 0.0, "mean difference");
    expectPerfect(figures.lowerLimit, 0.0, "lower limit");
    expectPerfect(figures.upperLimit, 0.0, "upper limit");
    expectPerfect(figures.meanAbsoluteDifference, 0.0, "mean absolute difference");
    expectPerfect(figures.pearson, 1.0, "r");
    expectPerfect(figures.icc.value, 1.0, "ICC");
  }
  // The pooled counts and each pair's own counts must meet the same conditions. The pointers refer
  // into agreement, which outlives them.
  std::vector<const TierAgreement*> all = {&agreement->pooled};
  for (const ComparedPair& pair : agreement->pairs) all.push_back(&pair.tiers);
  for (const TierAgreement* tiers : all) {
    for (const PointMatch* match : {&tiers->syllables, &tiers->pauseBoundaries,
                                    &tiers->unitBoundaries, &tiers->sentenceBoundaries}) {
      EXPECT_EQ(match->onlyA + match->onlyB, 0u);
      expectPerfect(match->f1(), 1.0, "F1");
      expectPerfect(match->meanOffset(), 0.0, "offset");
    }
    for (const Confusion* counts : {&tiers->pauses, &tiers->unitErrors, &tiers->disfluencies}) {
      expectPerfect(percentAgreement(*counts), 100.0, "percent");
      expectPerfect(cohenKappa(*counts), 1.0, "kappa");
    }
    // Each matched unit must have the same clauses on both sides.
    EXPECT_EQ(tiers->clausesSame, tiers->unitsMatched);
  }
  // The run's rows and the pooled row are defined where there is something to compare.
  EXPECT_TRUE(on(*agreement, Measure::total_response_time).figures.icc.value);
  EXPECT_TRUE(cohenKappa(agreement->pooled.pauses));
}

TEST(AgreementRun, AFolderThatCannotBeListedFails) {
  TempFolder a;
  // A exists and B was never created, so the failure has to come from B.
  const AgreementFolders folders{a.dir(), a.dir() + "B-missing"};
  const Result<FolderAgreement> agreement = compareFolders(folders, {});
  ASSERT_FALSE(agreement);
  // Only the start is compared, up to the colon; the reason that follows is left open.
  EXPECT_TRUE(agreement.failure().text.starts_with("Cannot list the data folder " + a.dir() +
                                                   "B-missing: "))
      << agreement.failure().text;
}

}  // namespace
}  // namespace fluency
