// SPDX-License-Identifier: MIT
#include "cli/agreement_command.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "agreement/agreement_page.h"
#include "agreement/agreement_run.h"
#include "agreement/bootstrap.h"
#include "agreement/rater_tables.h"
#include "batch/batch_run.h"
#include "batch/number_format.h"
#include "batch/output_guard.h"
#include "cli/console_text.h"
#include "common/file_access.h"
#include "common/real_from_chars.h"
#include "report/run_report.h"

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
    "alpha for PAUS and DYSF, and the boundaries matched, of A only and of B only),\n"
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

/// Writes text to path, replacing it; fails with why it could not.
Result<void> writeTable(const std::string& path, const std::string& text) {
  const Result<std::FILE*> file = openForWriting(path);
  if (!file) return file.failure();
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), *file) == text.size();
  const bool closed = std::fclose(*file) == 0;
  if (!written || !closed) return failureText(errno != 0 ? std::strerror(errno) : "write failed");
  return {};
}

/// The summary on standard output.
std::string summaryOf(const AnnotatorAgreement& all, const std::vector<std::string>& written) {
  const std::size_t k = all.folders.size();
  const FolderAgreement& agreement = all.pairs.front().agreement;
  std::string text = k == 2 ? "Compared " + std::to_string(agreement.pairs.size()) +
                                  " pairs of files.\n"
                            : "Compared " + std::to_string(all.names.size()) + " responses in all " +
                                  std::to_string(k) + " folders.\n";
  for (const LeftOutFile& left : all.leftOut) {
    text += "Left out " + left.name + ": " + left.why + '\n';
  }
  std::size_t defined = 0;
  std::optional<std::size_t> lowest;
  const auto iccOf = [&](std::size_t m) -> const Figure& {
    return k == 2 ? agreement.measures[m].figures.icc.value
                  : all.measures[m].icc.absoluteSingle.value;
  };
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    const Figure& icc = iccOf(m);
    if (!icc) continue;
    ++defined;
    if (!lowest || *icc < *iccOf(*lowest)) lowest = m;
  }
  text += "ICC(A,1) defined for " + std::to_string(defined) + " of 64 measures";
  if (lowest) {
    text += "; lowest " + formatReal(*iccOf(*lowest)) + " (" +
            std::string(kMeasureTable[*lowest].title) + ")";
  }
  text += ".\n";
  // A kappa near 0 beside a high percentage is the mark of one prevalent category: each kappa
  // comes with its percent agreement.
  const auto kappaText = [](const Confusion& counts) {
    return figureText(cohenKappa(counts)) + " (percent agreement " +
           figureText(percentAgreement(counts)) + ")";
  };
  for (const FolderPairAgreement& pair : all.pairs) {
    const TierAgreement& pooled = pair.agreement.pooled;
    text += k == 2 ? std::string("Pooled: ")
                   : "Pooled " + folderLetter(pair.first) + "-" + folderLetter(pair.second) + ": ";
    text += "SYLL F1 " + figureText(pooled.syllables.f1()) + ", PAUS kappa " +
            kappaText(pooled.pauses) + ", ASUN boundary F1 " +
            figureText(pooled.unitBoundaries.f1()) + ", DYSF kappa " +
            kappaText(pooled.disfluencies) + ", SENT boundary F1 " +
            figureText(pooled.sentenceBoundaries.f1()) + ".\n";
  }
  if (k > 2) {
    const auto fleissText = [](const CategoryTally& tally) {
      return figureText(fleissKappa(tally)) + " (percent agreement " +
             figureText(pairwisePercentAgreement(tally)) + ")";
    };
    text += "Pooled all: PAUS Fleiss kappa " + fleissText(all.pooled.pauses) +
            ", DYSF Fleiss kappa " + fleissText(all.pooled.disfluencies) + ".\n";
  }
  text += "Wrote ";
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (i > 0) text += i + 1 == written.size() ? " and " : ", ";
    text += written[i];
  }
  text += ".\n";
  return text;
}

/// The cells of a CSV line (double quotes around a cell, doubled inside it).
std::vector<std::string> csvCells(std::string_view line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

/// The rows of a pairing table, a name per folder, or why it cannot be used.
Result<std::vector<std::vector<std::string>>> readPairingTable(const std::string& path,
                                                               std::size_t folders) {
  std::string bytes;
  const Result<void> read = readWholeFile(path, bytes);
  if (!read) return read.failure();
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  std::vector<std::vector<std::string>> rows;
  std::size_t at = 0;
  std::size_t number = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string> cells = csvCells(line);
    if (cells.size() != folders) {
      return failureText("line " + std::to_string(number) + " has " +
                         std::to_string(cells.size()) + " names, not one per folder (" +
                         std::to_string(folders) + ")");
    }
    const bool names = std::all_of(cells.begin(), cells.end(), [](const std::string& cell) {
      return cell.empty() || cell.ends_with(".TextGrid");
    });
    // A first line of other words is the heading.
    if (rows.empty() && number == 1 && !names) continue;
    rows.push_back(std::move(cells));
  }
  return rows;
}

/// A summary CSV this program wrote begins with its heading's first cells.
bool isSummaryCsv(std::string_view start) { return start.starts_with("Measure,N,\"ICC("); }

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
      if (!text || text->empty() ||
          std::from_chars(text->data(), end, bootstrap.seed).ptr != end) {
        return usageError("--seed needs a whole number");
      }
    } else if (isOption("--tolerance")) {
      const auto text = valueOf("--tolerance");
      const auto seconds = text ? secondsOf(*text, 0.0, 10.0) : std::nullopt;
      if (!seconds) return usageError("--tolerance needs seconds from 0 to 10");
      settings.tolerance = *seconds;
    } else if (isOption("--step")) {
      const auto text = valueOf("--step");
      const auto seconds = text ? secondsOf(*text, 0.001, 10.0) : std::nullopt;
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

  AgreementInput input{folders, {}};
  if (suffix) input.pairing.suffix = *suffix;
  if (pairPath) {
    auto rows = readPairingTable(*pairPath, folders.size());
    if (!rows) {
      writeText(stderr, "talvex-cli: cannot use the pairing table " + *pairPath + ": " +
                            rows.failure().text + "\n");
      return 2;
    }
    input.pairing.table = std::move(*rows);
  }

  // Every table, with the test that an existing file at its path is one that may be replaced.
  const auto isTable = [](std::string_view start) {
    const std::size_t end = start.find_first_of("\r\n");
    return isAgreementTableHeading(start.substr(0, end));
  };
  const auto isSummary = [](std::string_view start) {
    return start.starts_with("| Measure | N | ICC(");
  };
  std::vector<std::pair<std::string, bool (*)(std::string_view)>> outputs = {
      {*file, isTable},
      {besideTablePath(*file, "tiers"), isTable},
      {besideTablePath(*file, "settings", ".csv"), isTable},
      {besideTablePath(*file, "confusion", ".csv"), isTable},
      {besideTablePath(*file, "categories", ".csv"), isTable}};
  if (bootstrap.rounds > 0) outputs.push_back({besideTablePath(*file, "bootstrap", ".csv"), isTable});
  if (folders.size() > 2) {
    outputs.push_back({besideTablePath(*file, "pairs"), isTable});
    outputs.push_back({besideTablePath(*file, "pairs-tiers"), isTable});
  }
  if (summaryList) {
    outputs.push_back({besideTablePath(*file, "summary", ".csv"), isSummaryCsv});
    outputs.push_back({besideTablePath(*file, "summary", ".md"), isSummary});
  }
  for (const auto& [path, known] : outputs) {
    // A table this program wrote begins with its fixed heading, and only such a one is
    // replaced.
    const Result<void> allowed = mayWriteOutput(path, folders, known);
    if (!allowed) {
      writeText(stderr, "talvex-cli: refusing to write the agreement table over " + path + ": " +
                            allowed.failure().text + "\n");
      return 2;
    }
  }

  if (reportPath) {
    const Result<void> allowed = mayWriteOutput(*reportPath, folders, report::isReportPage);
    if (!allowed) {
      writeText(stderr, "talvex-cli: refusing to write the report over " + *reportPath + ": " +
                            allowed.failure().text + "\n");
      return 2;
    }
  }

  const Result<AnnotatorAgreement> agreement = compareAnnotators(
      input, settings, jobs, reportPath ? PairView(agreementPairView) : PairView());
  if (!agreement) {
    writeText(stderr, "talvex-cli:" + diagnosticLine(agreement.failure()) + "\n");
    return 2;
  }
  const AgreementRecord record{TALVEX_VERSION, settings, pairPath.value_or(""),
                               suffix.value_or(""), bootstrap.rounds, bootstrap.seed};
  std::vector<std::string> texts = {annotatorMeasureTable(*agreement),
                                    annotatorTierTable(*agreement),
                                    agreementSettingsTable(*agreement, record),
                                    confusionTable(*agreement), categoryTable(*agreement)};
  if (bootstrap.rounds > 0) texts.push_back(bootstrapTable(*agreement, bootstrap, jobs));
  if (folders.size() > 2) {
    texts.push_back(folderPairMeasureTable(*agreement));
    texts.push_back(folderPairTierTable(*agreement));
  }
  if (summaryList) {
    texts.push_back(summaryTableCsv(*agreement, summaryMeasures, form, record));
    texts.push_back(summaryTableMarkdown(*agreement, summaryMeasures, form, record));
  }
  std::vector<std::string> written;
  for (std::size_t t = 0; t < texts.size(); ++t) {
    const std::string& path = outputs[t].first;
    const Result<void> result = writeTable(path, texts[t]);
    if (!result) {
      writeText(stderr, "talvex-cli: cannot write the agreement table " + path + ": " +
                            result.failure().text + "\n");
      return 2;
    }
    written.push_back(path);
  }
  if (reportPath) {
    const std::string extra = annotatorPageSection(*agreement, summaryMeasures, form, record);
    const Result<void> result =
        writeTable(*reportPath, agreementPage(agreement->pairs.front().agreement, folders[0],
                                              folders[1], settings, extra, folders.size()));
    if (!result) {
      writeText(stderr, "talvex-cli: cannot write the report " + *reportPath + ": " +
                            result.failure().text + "\n");
      return 2;
    }
  }
  writeText(stdout, summaryOf(*agreement, written));
  std::fflush(stdout);
  return agreement->leftOut.empty() && !agreement->names.empty() ? 0 : 1;
}

}  // namespace fluency
