// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "agreement/agreement_stats.h"
#include "agreement/rater_stats.h"
#include "agreement/rater_tiers.h"
#include "agreement/tier_agreement.h"
#include "analysis/measure_table.h"
#include "batch/batch_run.h"
#include "common/diagnostic.h"

namespace fluency {

/// A data file that the comparison leaves out, and why: it is in one folder only, or it could
/// not be analysed in one folder or both.
struct LeftOutFile {
  std::string name;
  std::string why;  ///< "only in A", "only in B", or "A:" / "B:" and the run's diagnostic line
};

/// One response annotated in both folders, and how its annotations agree.
struct ComparedPair {
  std::string name;
  TierAgreement tiers;
  std::string view;  ///< what the PairView made of it, if one was given
};

/// Makes what a page shows of one pair (index: its place among the paired names, unique
/// within a comparison) from both sides' analyses and every disagreement. Called on any of
/// the threads, several at once: it must touch nothing shared.
using PairView =
    std::function<std::string(std::size_t index, const FileAnalysis& a, const FileAnalysis& b,
                              const std::vector<Disagreement>& disagreements)>;

/// How one measure agrees over the compared pairs.
struct MeasureAgreement {
  PairedAgreement figures;
  Figure spearman;                    ///< Spearman's rho of the same values
  LimitsOfAgreementIntervals limits;  ///< the limits' 95 % intervals
  std::size_t notAvailable = 0;       ///< pairs left out because a side is N/A
  std::vector<double> a;              ///< A's values of the pairs compared
  std::vector<double> b;              ///< B's values of the same pairs
  std::vector<std::size_t> pair;      ///< for each, its place in FolderAgreement::pairs
};

/// What the comparison of two folders found.
struct FolderAgreement {
  std::vector<ComparedPair> pairs;   ///< by name, in byte order
  std::vector<LeftOutFile> leftOut;  ///< by name, in byte order
  std::array<MeasureAgreement, kMeasureCount> measures;
  TierAgreement pooled;  ///< the tier counts of every pair added up
};

/// Hears how many of the responses (the names of the folders' data files) are done, out of how
/// many.
using AgreementProgress = std::function<void(std::size_t done, std::size_t total)>;

/// Two folders of the same responses, each as the user gave it (as a run takes a folder).
struct AgreementFolders {
  std::string folderA;
  std::string folderB;
};

/// Pairs the data files of both folders by name (the run's rule for data files) and analyses
/// each pair with the run's reader and measures on `workers` threads (0: one per hardware
/// thread). A file in one folder only, or one that fails in either, is left out. Fails only
/// when a folder cannot be listed.
/// With view given, both files of each pair are also kept as the run's report keeps a file
/// (each file takes the same one step, so the same files are left out), and what view makes
/// of them is kept with the pair.
/// progress, when given, hears on the caller's thread how many names are done, out of how
/// many.
Result<FolderAgreement> compareFolders(const AgreementFolders& folders,
                                       const AgreementSettings& settings, unsigned workers = 0,
                                       const PairView& view = {},
                                       const AgreementProgress& progress = {});

/// How the data files of the folders are paired into responses. By default a response is the
/// files of one name; a suffix lets "s150_B.TextGrid" stand for "s150.TextGrid" in any folder
/// (a file of the plain name in the same folder goes first), and a table names the files of
/// each response itself.
struct AgreementPairing {
  std::string suffix;  ///< text before ".TextGrid" that a name may carry; empty for none
  /// Rows of file names, a cell per folder in the folders' order, "" where a folder has none;
  /// empty to pair by name. A file of a folder that no row names is left out.
  std::vector<std::vector<std::string>> table;
};

/// Two or more folders of the same responses (annotators A, B, C, ... in this order), each as
/// the user gave it.
struct AgreementInput {
  std::vector<std::string> folders;
  AgreementPairing pairing;
};

/// How one measure agrees over the responses that every folder has a value of.
struct RaterMeasureAgreement {
  std::size_t count = 0;         ///< N: responses with a value in every folder
  std::size_t notAvailable = 0;  ///< responses compared but N/A in a folder
  std::vector<Figure> means;     ///< each folder's mean over the N
  IntraclassForms icc;
  Figure alpha;  ///< Krippendorff's interval alpha over every compared response
};

/// Two of the folders, by their places, and how they agree.
struct FolderPairAgreement {
  std::size_t first = 0;
  std::size_t second = 1;
  FolderAgreement agreement;
};

/// What the comparison of two or more folders found: every pair of folders as two folders are
/// compared, and the figures of all annotators together over the responses that every folder
/// has and every folder's file of which could be analysed.
struct AnnotatorAgreement {
  std::vector<std::string> folders;
  std::vector<std::string> names;    ///< the responses compared in every folder, in byte order
  std::vector<LeftOutFile> leftOut;  ///< the responses that are not, and why; by name
  std::vector<FolderPairAgreement> pairs;  ///< A-B, A-C, ..., B-C, ...
  std::array<RaterMeasureAgreement, kMeasureCount> measures;
  std::vector<RaterTiers> tiers;  ///< for each of names
  RaterTiers pooled{0};
};

/// The letter of the folder at place i (A, B, C, ...).
std::string folderLetter(std::size_t i);

/// Compares every folder with every other, as compareFolders compares two, analysing each file
/// once. With two folders, pairs[0] is what compareFolders gives. The PairView, if given, is
/// made for the pairs of the first two folders. progress, when given, hears on the caller's
/// thread how many responses are done. A stop request, seen after each response handed over,
/// ends the comparison with a failure.
Result<AnnotatorAgreement> compareAnnotators(const AgreementInput& input,
                                             const AgreementSettings& settings,
                                             unsigned workers = 0, const PairView& view = {},
                                             const AgreementProgress& progress = {},
                                             const StopRequest* stop = nullptr);

/// The text of a figure: formatReal's, or "N/A" where it is undefined.
std::string figureText(const Figure& figure);

/// The heading line of the measure agreement table, without a line end; fixed text, so that a
/// table this program wrote is known by its first line.
std::string_view measureAgreementHeading();

/// The heading line of the tier agreement table, without a line end; fixed text.
std::string_view tierAgreementHeading();

/// The measure agreement table: the heading, then one row per measure, each line ending in the
/// platform's line end.
std::string measureAgreementTable(const FolderAgreement& agreement);

/// The tier agreement table: the heading, one row per compared pair, then the pooled row.
std::string tierAgreementTable(const FolderAgreement& agreement);

}  // namespace fluency
