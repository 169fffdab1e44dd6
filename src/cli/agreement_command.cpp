// SPDX-License-Identifier: MIT
#include "cli/agreement_command.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "cli/console_text.h"
#include "common/real_from_chars.h"
#include "operations/operations.h"

namespace fluency {

const std::string_view kAgreementHelp =
    "\n"
    "Agreement between annotators:\n"
    "  talvex-cli --agreement FILE [--report PAGE] [--tolerance S] [--step S] [--jobs N]\n"
    "             [--pair TABLE | --suffix TEXT] [--summary MEASURES [--icc FORM]]\n"
    "             [--bootstrap N] [--seed S] DIR_A DIR_B [DIR_C ...]\n"
    "\n"
    "Compares two or more annotations of the same responses: DIR_A, DIR_B, ... hold\n"
    "files of the same names, annotated by different people. Every folder is analysed as a\n"
    "run would, and nothing is written into them. FILE receives the agreement on each of the\n"
    "64 measures: with two folders N, means, mean difference B - A with its 95% limits of\n"
    "agreement, mean absolute difference, Pearson r, ICC(A,1) with its 95% confidence\n"
    "interval, then Spearman's rho, the limits' intervals, ICC(C,1), ICC(A,k), ICC(C,k), the\n"
    "mean squares, SEM and Krippendorff's alpha; with more, the figures of all folders\n"
    "together. Beside FILE, named like it with a part before its extension: -tiers (the\n"
    "agreement on the tiers, per file and pooled, with Fleiss' kappa and Krippendorff's\n"
    "alpha for PAUS, DYSF and the AS-units' error flags, the boundaries, pauses and\n"
    "AS-units matched, of A only and of B only, and each file's confusion matrices),\n"
    "-settings (the settings and every file left out, with why), -confusion and\n"
    "-categories (the PAUS and DYSF categories of A against B's, and the kappa of each),\n"
    "and with more than two folders -pairs and -pairs-tiers (every pair of folders).\n"
    "Standard output gets a short summary.\n"
    "  --agreement FILE  compare the folders instead of a run; FILE takes the agreement on\n"
    "                 the measures\n"
    "  --tolerance S  seconds within which points and boundaries match (default 0.05)\n"
    "  --step S       seconds between the samples that compare PAUS and DYSF (default 0.01)\n"
    "  --pair TABLE   pair the files by TABLE, a CSV file with a column per folder (a first\n"
    "                 line that is not all .TextGrid names is a heading)\n"
    "  --suffix TEXT  NAMETEXT.TextGrid pairs with NAME.TextGrid in any folder\n"
    "  --summary MEASURES  also write FILE-summary.csv and FILE-summary.md: a table for a\n"
    "                 paper of the measures listed (numbers or titles, comma-separated)\n"
    "  --icc FORM     the summary's ICC: A,1 (default), C,1, A,k or C,k\n"
    "  --bootstrap N  rounds of the bootstrap over files that gives the pooled kappas,\n"
    "                 percentages and F1s their 95% intervals in FILE-bootstrap (default\n"
    "                 1000; 0 for none)\n"
    "  --seed S       the bootstrap's seed, a whole number (default 1); the intervals are\n"
    "                 the same for the same seed on any number of threads\n"
    "  --report PAGE  also write PAGE: one self-contained HTML page with the tables, a\n"
    "                 Bland-Altman plot per measure, and each pair's two timelines (of A and\n"
    "                 B) with every disagreement marked\n"
    "No table replaces a data file, a measures.csv of any folder, or a file that is not\n"
    "such a table written by talvex-cli.\n"
    "Exit status with --agreement:\n"
    "  0  every data file of every folder was compared\n"
    "  1  a file was left out (not in every folder, or not analysed), or none compared\n"
    "  2  usage error, a folder cannot be listed, or a table is refused or cannot be written\n";

namespace {

constexpr std::string_view kAgreementUsage =
    "usage: talvex-cli --agreement FILE [--report PAGE] [--tolerance S] [--step S] [--jobs N]\n"
    "                  [--pair TABLE | --suffix TEXT] [--summary MEASURES [--icc FORM]]\n"
    "                  [--bootstrap N] [--seed S] DIR_A DIR_B [DIR_C ...]\n";

/// The most folders compared at once (annotators A to Z).
constexpr std::size_t kMostFolders = 26;

int usageError(std::string_view why) {
  std::string text = "talvex-cli: ";
  text += why;
  text += '\n';
  text += kAgreementUsage;
  writeText(stderr, text);
  return 2;
}

/// A number of seconds from an option's text, within [low, high].
std::optional<double> secondsOf(std::string_view text, double low, double high) {
  double value = 0.0;
  const auto [end, error] = realFromChars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

bool asksForAgreement(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return false;
    if (argument == "--agreement" || argument.starts_with("--agreement=")) return true;
  }
  return false;
}

int runAgreementCommand(const std::vector<std::string>& arguments) {
  std::optional<std::string> file;
  std::optional<std::string> reportPath;
  std::optional<std::string> pairPath;
  std::optional<std::string> suffix;
  std::optional<std::string> summaryList;
  IccForm form = IccForm::AbsoluteSingle;
  BootstrapSettings bootstrap;
  std::vector<std::string> folders;
  AgreementSettings settings;
  unsigned jobs = 0;
  bool optionsEnded = false;
  // The value of an option given as "--name VALUE" or "--name=VALUE", or nullopt when missing.
  std::size_t i = 0;
  const auto valueOf = [&](std::string_view option) -> std::optional<std::string> {
    const std::string& argument = arguments[i];
    if (argument.size() > option.size()) return argument.substr(option.size() + 1);
    if (i + 1 >= arguments.size()) return std::nullopt;
    return arguments[++i];
  };
  const auto isOption = [&](std::string_view option) {
    const std::string& argument = arguments[i];
    return !optionsEnded && (argument == option ||
                             (argument.starts_with(option) && argument.size() > option.size() &&
                              argument[option.size()] == '='));
  };
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (isOption("--agreement")) {
      if (file) return usageError("one agreement table only");
      file = valueOf("--agreement");
      if (!file || file->empty()) return usageError("--agreement needs a file name");
    } else if (isOption("--report")) {
      if (reportPath) return usageError("one report only");
      reportPath = valueOf("--report");
      if (!reportPath || reportPath->empty()) return usageError("--report needs a file name");
    } else if (isOption("--pair")) {
      if (pairPath) return usageError("one pairing table only");
      pairPath = valueOf("--pair");
      if (!pairPath || pairPath->empty()) return usageError("--pair needs a file name");
    } else if (isOption("--suffix")) {
      if (suffix) return usageError("one suffix only");
      suffix = valueOf("--suffix");
      if (!suffix || suffix->empty() || suffix->find_first_of("/\\") != std::string::npos) {
        return usageError("--suffix needs a text without / or \\");
      }
    } else if (isOption("--summary")) {
      if (summaryList) return usageError("one --summary only");
      summaryList = valueOf("--summary");
      if (!summaryList || summaryList->empty()) return usageError("--summary needs measures");
    } else if (isOption("--icc")) {
      const auto text = valueOf("--icc");
      const auto named = text ? iccFormNamed(*text) : std::nullopt;
      if (!named) return usageError("--icc needs A,1, C,1, A,k or C,k");
      form = *named;
    } else if (isOption("--bootstrap")) {
      const auto text = valueOf("--bootstrap");
      const char* end = text ? text->data() + text->size() : nullptr;
      std::size_t rounds = 0;
      if (!text || text->empty() || std::from_chars(text->data(), end, rounds).ptr != end ||
          rounds > 1000000) {
        return usageError("--bootstrap needs a whole number of rounds from 0 to 1000000");
      }
      bootstrap.rounds = rounds;
    } else if (isOption("--seed")) {
      const auto text = valueOf("--seed");
      const char* end = text ? text->data() + text->size() : nullptr;
      if (!text || text->empty() || std::from_chars(text->data(), end, bootstrap.seed).ptr != end) {
        return usageError("--seed needs a whole number");
      }
    } else if (isOption("--tolerance")) {
      const auto text = valueOf("--tolerance");
      const auto seconds =
          text ? secondsOf(*text, kToleranceRange.low, kToleranceRange.high) : std::nullopt;
      if (!seconds) return usageError("--tolerance needs seconds from 0 to 10");
      settings.tolerance = *seconds;
    } else if (isOption("--step")) {
      const auto text = valueOf("--step");
      const auto seconds = text ? secondsOf(*text, kStepRange.low, kStepRange.high) : std::nullopt;
      if (!seconds) return usageError("--step needs seconds from 0.001 to 10");
      settings.step = *seconds;
    } else if (isOption("--jobs")) {
      const auto text = valueOf("--jobs");
      const char* end = text ? text->data() + text->size() : nullptr;
      if (!text || std::from_chars(text->data(), end, jobs).ptr != end || jobs == 0) {
        return usageError("--jobs needs a whole number above 0");
      }
    } else if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return usageError("unknown option with --agreement: " + argument);
    } else {
      folders.push_back(argument);
    }
  }
  if (folders.size() < 2) {
    return usageError("--agreement needs two folders or more, DIR_A DIR_B [DIR_C ...]");
  }
  if (folders.size() > kMostFolders) return usageError("--agreement compares 26 folders at most");
  for (const std::string& folder : folders) {
    if (folder.empty()) return usageError("a folder name is empty");
  }
  if (pairPath && suffix) return usageError("--pair and --suffix exclude each other");
  std::vector<std::size_t> summaryMeasures;
  if (summaryList) {
    const MeasureList named = measuresNamed(*summaryList);
    if (!named.unknown.empty() || named.measures.empty()) {
      return usageError("--summary names no measure: " + named.unknown);
    }
    summaryMeasures = named.measures;
  }

  AgreementOptions options;
  options.table = *file;
  options.reportPath = reportPath;
  options.folders = folders;
  options.settings = settings;
  options.jobs = jobs;
  options.pairingTable = pairPath;
  options.suffix = suffix.value_or("");
  if (summaryList) options.summaryMeasures = std::move(summaryMeasures);
  options.summaryIcc = form;
  options.bootstrap = bootstrap;
  const AgreementSummary agreement = agreementOperation(options);
  if (agreement.failure) {
    writeText(stderr, "talvex-cli: " + *agreement.failure + "\n");
    return 2;
  }
  writeText(stdout, agreement.text);
  flushText(stdout);
  return allCompared(agreement) ? 0 : 1;
}

}  // namespace fluency
