// SPDX-License-Identifier: MIT
#include "cli/agreement_command.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "agreement/agreement_page.h"
#include "agreement/agreement_run.h"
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
    "Agreement between two annotators:\n"
    "  talvex-cli --agreement FILE [--report PAGE] [--tolerance S] [--step S] [--jobs N]\n"
    "             DIR_A DIR_B\n"
    "\n"
    "Compares two annotations of the same responses: DIR_A and DIR_B hold\n"
    "files of the same names, annotated by two people. Both folders are analysed as a run\n"
    "would, and nothing is written into them. FILE receives the agreement on each of the 64\n"
    "measures (N, means, mean difference B - A with its 95% limits of agreement, mean\n"
    "absolute difference, Pearson r, ICC(A,1) with its 95% confidence interval); the file\n"
    "beside it named like FILE with -tiers before its extension receives the agreement on\n"
    "the tiers, per file and pooled. Standard output gets a short summary.\n"
    "  --agreement FILE  compare DIR_A with DIR_B instead of a run; FILE takes the\n"
    "                 agreement on the measures\n"
    "  --tolerance S  seconds within which points and boundaries match (default 0.05)\n"
    "  --step S       seconds between the samples that compare PAUS and DYSF (default 0.01)\n"
    "  --report PAGE  also write PAGE: one self-contained HTML page with both tables, a\n"
    "                 Bland-Altman plot per measure, and each pair's two timelines with\n"
    "                 every disagreement marked\n"
    "Neither table replaces a data file, a measures.csv of either folder, or a file that\n"
    "is not such a table written by talvex-cli.\n"
    "Exit status with --agreement:\n"
    "  0  every data file of both folders was compared\n"
    "  1  a file was left out (in one folder only, or not analysed), or no pair compared\n"
    "  2  usage error, a folder cannot be listed, or a table is refused or cannot be written\n";

namespace {

constexpr std::string_view kAgreementUsage =
    "usage: talvex-cli --agreement FILE [--report PAGE] [--tolerance S] [--step S] [--jobs N]\n"
    "                  DIR_A DIR_B\n";

int usageError(std::string_view why) {
  std::string text = "talvex-cli: ";
  text += why;
  text += '\n';
  text += kAgreementUsage;
  writeText(stderr, text);
  return 2;
}

/// The tier table's path: FILE with "-tiers" before its extension (a leading dot of the name
/// starts none).
std::string tierTablePath(const std::string& file) {
  const std::string name = fileNameOf(file);
  const std::size_t dot = name.rfind('.');
  const std::size_t cut =
      dot == std::string::npos || dot == 0 ? file.size() : file.size() - (name.size() - dot);
  return file.substr(0, cut) + "-tiers" + file.substr(cut);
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
std::string summaryOf(const FolderAgreement& agreement, const std::string& file,
                      const std::string& tierFile) {
  std::string text = "Compared " + std::to_string(agreement.pairs.size()) + " pairs of files.\n";
  for (const LeftOutFile& left : agreement.leftOut) {
    text += "Left out " + left.name + ": " + left.why + '\n';
  }
  std::size_t defined = 0;
  std::optional<std::size_t> lowest;
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    const Figure& icc = agreement.measures[m].figures.icc.value;
    if (!icc) continue;
    ++defined;
    if (!lowest || *icc < *agreement.measures[*lowest].figures.icc.value) lowest = m;
  }
  text += "ICC(A,1) defined for " + std::to_string(defined) + " of 64 measures";
  if (lowest) {
    text += "; lowest " + formatReal(*agreement.measures[*lowest].figures.icc.value) + " (" +
            std::string(kMeasureTable[*lowest].title) + ")";
  }
  text += ".\n";
  const TierAgreement& pooled = agreement.pooled;
  // A kappa near 0 beside a high percentage is the mark of one prevalent category: each kappa
  // comes with its percent agreement.
  const auto kappaText = [](const Confusion& counts) {
    return figureText(cohenKappa(counts)) + " (percent agreement " +
           figureText(percentAgreement(counts)) + ")";
  };
  text += "Pooled: SYLL F1 " + figureText(pooled.syllables.f1()) + ", PAUS kappa " +
          kappaText(pooled.pauses) + ", ASUN boundary F1 " +
          figureText(pooled.unitBoundaries.f1()) + ", DYSF kappa " +
          kappaText(pooled.disfluencies) + ", SENT boundary F1 " +
          figureText(pooled.sentenceBoundaries.f1()) + ".\n";
  text += "Wrote " + file + " and " + tierFile + ".\n";
  return text;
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
  if (folders.size() != 2) return usageError("--agreement needs two folders, DIR_A and DIR_B");
  for (const std::string& folder : folders) {
    if (folder.empty()) return usageError("a folder name is empty");
  }
  const std::string tierFile = tierTablePath(*file);
  for (const auto& [path, heading] :
       {std::pair{*file, measureAgreementHeading()}, std::pair{tierFile, tierAgreementHeading()}}) {
    // A table this program wrote begins with its fixed heading, and only such a one is
    // replaced.
    const std::string_view expected = heading;
    const Result<void> allowed = mayWriteOutput(path, folders, [expected](std::string_view start) {
      return start.starts_with(expected) &&
             (start.size() == expected.size() || start[expected.size()] == '\n' ||
              start[expected.size()] == '\r');
    });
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

  const AgreementFolders input{folders[0], folders[1]};
  const Result<FolderAgreement> agreement =
      compareFolders(input, settings, jobs, reportPath ? PairView(agreementPairView) : PairView());
  if (!agreement) {
    writeText(stderr, "talvex-cli:" + diagnosticLine(agreement.failure()) + "\n");
    return 2;
  }
  for (const auto& [path, text] : {std::pair{*file, measureAgreementTable(*agreement)},
                                   std::pair{tierFile, tierAgreementTable(*agreement)}}) {
    const Result<void> written = writeTable(path, text);
    if (!written) {
      writeText(stderr, "talvex-cli: cannot write the agreement table " + path + ": " +
                            written.failure().text + "\n");
      return 2;
    }
  }
  if (reportPath) {
    const Result<void> written =
        writeTable(*reportPath, agreementPage(*agreement, folders[0], folders[1], settings));
    if (!written) {
      writeText(stderr, "talvex-cli: cannot write the report " + *reportPath + ": " +
                            written.failure().text + "\n");
      return 2;
    }
  }
  writeText(stdout, summaryOf(*agreement, *file, tierFile));
  std::fflush(stdout);
  return agreement->leftOut.empty() && !agreement->pairs.empty() ? 0 : 1;
}

}  // namespace fluency
