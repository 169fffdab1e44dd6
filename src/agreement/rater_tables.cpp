// SPDX-License-Identifier: MIT
#include "agreement/rater_tables.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdio>

#include "agreement/bootstrap.h"
#include "analysis/annotation_scheme.h"
#include "batch/batch_run.h"
#include "batch/number_format.h"
#include "common/file_access.h"

namespace fluency {

namespace {

/// The columns that follow a pair's figures: Spearman's rho and the limits' intervals.
constexpr std::string_view kPairExtraHeading =
    "Spearman rho,lower limit 95% CI lower,lower limit 95% CI upper,"
    "upper limit 95% CI lower,upper limit 95% CI upper";

/// The figures of all folders together, after ICC(A,1).
constexpr std::string_view kFormsHeading =
    "\"ICC(C,1)\",\"ICC(C,1) 95% CI lower\",\"ICC(C,1) 95% CI upper\","
    "\"ICC(A,k)\",\"ICC(A,k) 95% CI lower\",\"ICC(A,k) 95% CI upper\","
    "\"ICC(C,k)\",\"ICC(C,k) 95% CI lower\",\"ICC(C,k) 95% CI upper\","
    "MS responses,MS annotators,MS error,SEM,Krippendorff alpha (interval)";

constexpr std::string_view kRaterTierHeading =
    "PAUS samples (all annotators),PAUS pairwise percent agreement,PAUS Fleiss kappa,"
    "PAUS Krippendorff alpha (nominal),DYSF samples (all annotators),"
    "DYSF pairwise percent agreement,DYSF Fleiss kappa,DYSF Krippendorff alpha (nominal)";

constexpr std::string_view kSettingsHeading = "item,name,value";

/// Event-level counts of the points and boundaries, A taken as the reference.
constexpr std::string_view kEventHeading =
    "SYLL precision,SYLL recall,"
    "PAUS boundaries matched,PAUS boundaries A only,PAUS boundaries B only,"
    "PAUS boundary precision,PAUS boundary recall,"
    "ASUN boundaries matched,ASUN boundaries A only,ASUN boundaries B only,"
    "ASUN boundary precision,ASUN boundary recall,"
    "SENT boundaries matched,SENT boundaries A only,SENT boundaries B only,"
    "SENT boundary precision,SENT boundary recall";

constexpr std::string_view kConfusionHeading = "folders,tier,category A,category B,samples";

constexpr std::string_view kCategoryHeading =
    "folders,tier,category,samples A,samples B,samples both,percent agreement,kappa";

/// matched / (matched + missing); nullopt when both are 0.
Figure shareMatched(std::size_t matched, std::size_t missing) {
  if (matched + missing == 0) return std::nullopt;
  return static_cast<double>(matched) / static_cast<double>(matched + missing);
}

std::vector<std::string> eventTexts(const TierAgreement& tiers) {
  std::vector<std::string> texts = {
      figureText(shareMatched(tiers.syllables.matched, tiers.syllables.onlyB)),
      figureText(shareMatched(tiers.syllables.matched, tiers.syllables.onlyA))};
  for (const PointMatch* match :
       {&tiers.pauseBoundaries, &tiers.unitBoundaries, &tiers.sentenceBoundaries}) {
    texts.push_back(std::to_string(match->matched));
    texts.push_back(std::to_string(match->onlyA));
    texts.push_back(std::to_string(match->onlyB));
    texts.push_back(figureText(shareMatched(match->matched, match->onlyB)));
    texts.push_back(figureText(shareMatched(match->matched, match->onlyA)));
  }
  return texts;
}

/// The names of the categories of PAUS and DYSF, as the tier table's disagreements name them.
std::vector<std::string> categoryNames(bool pauses) {
  std::vector<std::string> names;
  if (pauses) {
    for (const std::string_view word : kPauseWords) names.emplace_back(word);
  } else {
    for (const std::string_view code : kDisfluencyCodes) names.emplace_back(code);
  }
  names.emplace_back("none");
  return names;
}

/// A CSV cell: quoted when the text holds a comma, a double quote or a line break.
std::string csvCell(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string cell = "\"";
  for (const char c : text) {
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + "\"";
}

void appendCells(std::string& line, const std::vector<std::string>& cells) {
  for (const std::string& cell : cells) {
    line += ',';
    line += cell;
  }
}

void endLine(std::string& table) { table += kTableLineEnd; }

std::string measureHeadingFor(std::size_t raters) {
  std::string heading;
  if (raters == 2) {
    heading = std::string(measureAgreementHeading()) + "," + std::string(kPairExtraHeading);
  } else {
    heading = "measure,N,responses left out (N/A)";
    for (std::size_t f = 0; f < raters; ++f) heading += ",mean " + folderLetter(f);
    heading += ",\"ICC(A,1)\",\"ICC(A,1) 95% CI lower\",\"ICC(A,1) 95% CI upper\"";
  }
  return heading + "," + std::string(kFormsHeading);
}

std::string tierHeadingFor(std::size_t raters) {
  if (raters == 2) {
    return std::string(tierAgreementHeading()) + "," + std::string(kRaterTierHeading) + "," +
           std::string(kEventHeading);
  }
  return "file," + std::string(kRaterTierHeading);
}

std::string pairMeasureHeading() {
  return "folders," + std::string(measureAgreementHeading()) + "," + std::string(kPairExtraHeading);
}

std::string pairTierHeading() {
  return "folders," + std::string(tierAgreementHeading()) + "," + std::string(kEventHeading);
}

std::vector<std::string> pairExtraTexts(const MeasureAgreement& measure) {
  const LimitsOfAgreementIntervals& limits = measure.limits;
  return {figureText(measure.spearman),
          figureText(limits.lowerLimit.lower), figureText(limits.lowerLimit.upper),
          figureText(limits.upperLimit.lower), figureText(limits.upperLimit.upper)};
}

std::vector<std::string> formTexts(const RaterMeasureAgreement& measure) {
  std::vector<std::string> texts;
  for (const IntraclassCorrelation& icc :
       {measure.icc.consistencySingle, measure.icc.absoluteAverage,
        measure.icc.consistencyAverage}) {
    texts.push_back(figureText(icc.value));
    texts.push_back(figureText(icc.lower));
    texts.push_back(figureText(icc.upper));
  }
  texts.push_back(figureText(measure.icc.meanSquareRows));
  texts.push_back(figureText(measure.icc.meanSquareRaters));
  texts.push_back(figureText(measure.icc.meanSquareError));
  texts.push_back(figureText(standardErrorOfMeasurement(measure.icc)));
  texts.push_back(figureText(measure.alpha));
  return texts;
}

std::vector<std::string> raterTierTexts(const RaterTiers& tiers) {
  std::vector<std::string> texts;
  for (const CategoryTally* tally : {&tiers.pauses, &tiers.disfluencies}) {
    texts.push_back(std::to_string(tally->units()));
    texts.push_back(figureText(pairwisePercentAgreement(*tally)));
    texts.push_back(figureText(fleissKappa(*tally)));
    texts.push_back(figureText(krippendorffAlphaNominal(*tally)));
  }
  return texts;
}

std::string pairName(const AnnotatorAgreement& agreement, const FolderPairAgreement& pair) {
  (void)agreement;
  return folderLetter(pair.first) + "-" + folderLetter(pair.second);
}

const IntraclassCorrelation& formOf(const RaterMeasureAgreement& measure, IccForm form) {
  switch (form) {
    case IccForm::ConsistencySingle:
      return measure.icc.consistencySingle;
    case IccForm::AbsoluteAverage:
      return measure.icc.absoluteAverage;
    case IccForm::ConsistencyAverage:
      return measure.icc.consistencyAverage;
    case IccForm::AbsoluteSingle:
      break;
  }
  return measure.icc.absoluteSingle;
}

/// A figure that cannot exceed 1 in size, as papers print it: two decimals, no leading zero
/// (".93", "-.12", "1.00").
std::string correlationText(const Figure& figure) {
  if (!figure) return "N/A";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", *figure);
  std::string text = buffer;
  if (text == "-0.00") text = "0.00";
  if (text.starts_with("0.")) return text.substr(1);
  if (text.starts_with("-0.")) return "-" + text.substr(2);
  return text;
}

/// A figure in the measure's unit: two decimals.
std::string unitText(const Figure& figure) {
  if (!figure) return "N/A";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", *figure);
  std::string text = buffer;
  return text == "-0.00" ? "0.00" : text;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

/// The summary's rows: its heading, then one per measure, as cells.
std::vector<std::vector<std::string>> summaryRows(const AnnotatorAgreement& agreement,
                                                  const std::vector<std::size_t>& measures,
                                                  IccForm form) {
  const bool two = agreement.folders.size() == 2;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> heading = {"Measure", "N",
                                      std::string(iccFormTitle(form)) + " [95% CI]"};
  if (two) {
    heading.push_back("r");
    heading.push_back("Mean difference (B - A) [95% limits of agreement]");
  } else {
    heading.push_back("Krippendorff's alpha");
  }
  rows.push_back(heading);
  for (const std::size_t m : measures) {
    const RaterMeasureAgreement& all = agreement.measures[m];
    const IntraclassCorrelation& icc = formOf(all, form);
    std::vector<std::string> row = {std::string(kMeasureTable[m].title),
                                    std::to_string(all.count),
                                    correlationText(icc.value) + " [" +
                                        correlationText(icc.lower) + ", " +
                                        correlationText(icc.upper) + "]"};
    if (two) {
      const PairedAgreement& pair = agreement.pairs.front().agreement.measures[m].figures;
      row.push_back(correlationText(pair.pearson));
      row.push_back(unitText(pair.meanDifference) + " [" + unitText(pair.lowerLimit) + ", " +
                    unitText(pair.upperLimit) + "]");
    } else {
      row.push_back(correlationText(all.alpha));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::string annotatorMeasureHeading(std::size_t folders) { return measureHeadingFor(folders); }

std::string annotatorTierHeading(std::size_t folders) { return tierHeadingFor(folders); }

std::optional<IccForm> iccFormNamed(std::string_view name) {
  if (name == "A,1") return IccForm::AbsoluteSingle;
  if (name == "C,1") return IccForm::ConsistencySingle;
  if (name == "A,k") return IccForm::AbsoluteAverage;
  if (name == "C,k") return IccForm::ConsistencyAverage;
  return std::nullopt;
}

std::string_view iccFormTitle(IccForm form) {
  switch (form) {
    case IccForm::ConsistencySingle:
      return "ICC(C,1)";
    case IccForm::AbsoluteAverage:
      return "ICC(A,k)";
    case IccForm::ConsistencyAverage:
      return "ICC(C,k)";
    case IccForm::AbsoluteSingle:
      break;
  }
  return "ICC(A,1)";
}

std::string besideTablePath(const std::string& file, std::string_view part,
                            std::string_view extension) {
  const std::string name = fileNameOf(file);
  const std::size_t dot = name.rfind('.');
  const std::size_t cut =
      dot == std::string::npos || dot == 0 ? file.size() : file.size() - (name.size() - dot);
  return file.substr(0, cut) + "-" + std::string(part) +
         (extension.empty() ? file.substr(cut) : std::string(extension));
}

std::string annotatorMeasureTable(const AnnotatorAgreement& agreement) {
  const std::size_t k = agreement.folders.size();
  std::string table = measureHeadingFor(k);
  endLine(table);
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    const RaterMeasureAgreement& all = agreement.measures[m];
    std::string line(kMeasureTable[m].title);
    if (k == 2) {
      const MeasureAgreement& pair = agreement.pairs.front().agreement.measures[m];
      appendCells(line, measureFigureTexts(pair));
      appendCells(line, pairExtraTexts(pair));
    } else {
      std::vector<std::string> cells = {std::to_string(all.count),
                                        std::to_string(all.notAvailable)};
      for (const Figure& mean : all.means) cells.push_back(figureText(mean));
      const IntraclassCorrelation& icc = all.icc.absoluteSingle;
      cells.push_back(figureText(icc.value));
      cells.push_back(figureText(icc.lower));
      cells.push_back(figureText(icc.upper));
      appendCells(line, cells);
    }
    appendCells(line, formTexts(all));
    table += line;
    endLine(table);
  }
  return table;
}

std::string annotatorTierTable(const AnnotatorAgreement& agreement) {
  const std::size_t k = agreement.folders.size();
  std::string table = tierHeadingFor(k);
  endLine(table);
  for (std::size_t r = 0; r < agreement.names.size(); ++r) {
    // Names that are not plain text go escaped, as in measures.csv.
    std::string line = identifierCell(displayName(agreement.names[r]));
    // With two folders the pair's rows are the responses compared in both, in the same order.
    const TierAgreement* pair = k == 2 ? &agreement.pairs.front().agreement.pairs[r].tiers : nullptr;
    if (pair != nullptr) appendCells(line, tierFigureTexts(*pair));
    appendCells(line, raterTierTexts(agreement.tiers[r]));
    if (pair != nullptr) appendCells(line, eventTexts(*pair));
    table += line;
    endLine(table);
  }
  std::string pooled = k == 2 ? "all pairs" : "all responses";
  if (k == 2) appendCells(pooled, tierFigureTexts(agreement.pairs.front().agreement.pooled));
  appendCells(pooled, raterTierTexts(agreement.pooled));
  if (k == 2) appendCells(pooled, eventTexts(agreement.pairs.front().agreement.pooled));
  table += pooled;
  endLine(table);
  return table;
}

std::string folderPairMeasureTable(const AnnotatorAgreement& agreement) {
  std::string table = pairMeasureHeading();
  endLine(table);
  for (const FolderPairAgreement& pair : agreement.pairs) {
    const std::string name = pairName(agreement, pair);
    for (std::size_t m = 0; m < kMeasureCount; ++m) {
      std::string line = name + "," + std::string(kMeasureTable[m].title);
      appendCells(line, measureFigureTexts(pair.agreement.measures[m]));
      appendCells(line, pairExtraTexts(pair.agreement.measures[m]));
      table += line;
      endLine(table);
    }
  }
  return table;
}

std::string folderPairTierTable(const AnnotatorAgreement& agreement) {
  std::string table = pairTierHeading();
  endLine(table);
  for (const FolderPairAgreement& pair : agreement.pairs) {
    const std::string name = pairName(agreement, pair);
    for (const ComparedPair& compared : pair.agreement.pairs) {
      std::string line = name + "," + identifierCell(displayName(compared.name));
      appendCells(line, tierFigureTexts(compared.tiers));
      appendCells(line, eventTexts(compared.tiers));
      table += line;
      endLine(table);
    }
    std::string line = name + ",all pairs";
    appendCells(line, tierFigureTexts(pair.agreement.pooled));
    appendCells(line, eventTexts(pair.agreement.pooled));
    table += line;
    endLine(table);
  }
  return table;
}

std::string confusionTable(const AnnotatorAgreement& agreement) {
  std::string table(kConfusionHeading);
  endLine(table);
  for (const FolderPairAgreement& pair : agreement.pairs) {
    const std::string name = pairName(agreement, pair);
    for (const bool pauses : {true, false}) {
      const Confusion& counts =
          pauses ? pair.agreement.pooled.pauses : pair.agreement.pooled.disfluencies;
      const std::vector<std::string> names = categoryNames(pauses);
      for (std::size_t a = 0; a < counts.categories(); ++a) {
        for (std::size_t b = 0; b < counts.categories(); ++b) {
          table += name + (pauses ? ",PAUS," : ",DYSF,") + names[a] + "," + names[b] + "," +
                   std::to_string(counts.at(a, b));
          endLine(table);
        }
      }
    }
  }
  return table;
}

std::string categoryTable(const AnnotatorAgreement& agreement) {
  std::string table(kCategoryHeading);
  endLine(table);
  for (const FolderPairAgreement& pair : agreement.pairs) {
    const std::string name = pairName(agreement, pair);
    for (const bool pauses : {true, false}) {
      const Confusion& counts =
          pauses ? pair.agreement.pooled.pauses : pair.agreement.pooled.disfluencies;
      const std::vector<std::string> names = categoryNames(pauses);
      for (std::size_t c = 0; c < counts.categories(); ++c) {
        // The category against all others: a two by two table of the same samples.
        Confusion collapsed(2);
        std::size_t inA = 0;
        std::size_t inB = 0;
        for (std::size_t a = 0; a < counts.categories(); ++a) {
          for (std::size_t b = 0; b < counts.categories(); ++b) {
            const std::size_t times = counts.at(a, b);
            collapsed.add(a == c ? 0 : 1, b == c ? 0 : 1, times);
            if (a == c) inA += times;
            if (b == c) inB += times;
          }
        }
        table += name + (pauses ? ",PAUS," : ",DYSF,") + names[c] + "," + std::to_string(inA) +
                 "," + std::to_string(inB) + "," + std::to_string(counts.at(c, c)) + "," +
                 figureText(percentAgreement(collapsed)) + "," + figureText(cohenKappa(collapsed));
        endLine(table);
      }
    }
  }
  return table;
}

std::string agreementSettingsTable(const AnnotatorAgreement& agreement,
                                   const AgreementRecord& record) {
  std::string table(kSettingsHeading);
  endLine(table);
  const auto row = [&](std::string_view item, std::string_view name, std::string_view value) {
    table += csvCell(item) + "," + csvCell(name) + "," + csvCell(value);
    endLine(table);
  };
  row("setting", "program", "Talvex Calculator " + record.version);
  for (std::size_t f = 0; f < agreement.folders.size(); ++f) {
    row("setting", "folder " + folderLetter(f), agreement.folders[f]);
  }
  row("setting", "tolerance (s)", formatReal(record.settings.tolerance));
  row("setting", "step (s)", formatReal(record.settings.step));
  row("setting", "pairing",
      !record.pairingTable.empty() ? "table " + record.pairingTable
      : !record.suffix.empty()     ? "by name, suffix " + record.suffix + " stripped"
                                   : "by name");
  row("setting", "bootstrap rounds", std::to_string(record.bootstrapRounds));
  row("setting", "bootstrap seed", std::to_string(record.bootstrapSeed));
  row("setting", "responses compared in every folder", std::to_string(agreement.names.size()));
  for (const LeftOutFile& file : agreement.leftOut) row("left out", displayName(file.name), file.why);
  return table;
}

bool isAgreementTableHeading(std::string_view firstLine) {
  if (firstLine == measureAgreementHeading() || firstLine == tierAgreementHeading() ||
      firstLine == kSettingsHeading || firstLine == kConfusionHeading ||
      firstLine == kCategoryHeading || firstLine == bootstrapHeading() ||
      firstLine == pairMeasureHeading() ||
      firstLine == pairTierHeading()) {
    return true;
  }
  for (std::size_t k = 2; k <= 26; ++k) {
    if (firstLine == measureHeadingFor(k) || firstLine == tierHeadingFor(k)) return true;
  }
  return false;
}

MeasureList measuresNamed(std::string_view list) {
  MeasureList result;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view entry = trimmed(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    std::optional<std::size_t> found;
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), number);
    if (error == std::errc() && end == entry.data() + entry.size()) {
      if (number >= 1 && number <= kMeasureCount) found = number - 1;
    } else {
      const std::string wanted = lowerCase(entry);
      for (std::size_t m = 0; m < kMeasureCount && !found; ++m) {
        const std::string title = lowerCase(kMeasureTable[m].title);
        const std::size_t space = title.find(". ");
        if (title == wanted || (space != std::string::npos && title.substr(space + 2) == wanted)) {
          found = m;
        }
      }
    }
    if (!found) {
      result.unknown = std::string(entry);
      return result;
    }
    result.measures.push_back(*found);
  }
  return result;
}

std::string summaryCaption(const AnnotatorAgreement& agreement, const AgreementRecord& record,
                           IccForm form) {
  const std::size_t k = agreement.folders.size();
  std::string caption = "Note. Agreement of " + std::to_string(k) + " annotators (";
  for (std::size_t f = 0; f < k; ++f) {
    caption += (f > 0 ? ", " : "") + folderLetter(f) + ": " + agreement.folders[f];
  }
  caption += ") over " + std::to_string(agreement.names.size()) +
             " responses; N is the responses with a value from every annotator. " +
             std::string(iccFormTitle(form)) + ": two-way model, " +
             (form == IccForm::AbsoluteSingle || form == IccForm::AbsoluteAverage
                  ? "absolute agreement"
                  : "consistency") +
             ", " +
             (form == IccForm::AbsoluteSingle || form == IccForm::ConsistencySingle
                  ? "single measures"
                  : "average measures") +
             " (McGraw & Wong, 1996).";
  if (k == 2) {
    caption += " r: Pearson's correlation; limits of agreement: mean difference +- 1.96 SD "
               "(Bland & Altman, 1986).";
  } else {
    caption += " Krippendorff's alpha: interval metric (Krippendorff, 2011).";
  }
  caption += " Talvex Calculator " + record.version + ", tolerance " +
             formatReal(record.settings.tolerance) + " s, step " +
             formatReal(record.settings.step) + " s.";
  return caption;
}

std::string summaryTableCsv(const AnnotatorAgreement& agreement,
                            const std::vector<std::size_t>& measures, IccForm form,
                            const AgreementRecord& record) {
  std::string table;
  for (const std::vector<std::string>& row : summaryRows(agreement, measures, form)) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) table += ',';
      table += csvCell(row[i]);
    }
    endLine(table);
  }
  table += csvCell(summaryCaption(agreement, record, form));
  endLine(table);
  return table;
}

std::string summaryTableMarkdown(const AnnotatorAgreement& agreement,
                                 const std::vector<std::size_t>& measures, IccForm form,
                                 const AgreementRecord& record) {
  std::string table;
  const auto rows = summaryRows(agreement, measures, form);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    table += '|';
    for (const std::string& cell : rows[r]) {
      std::string escaped;
      for (const char c : cell) {
        if (c == '|') escaped += '\\';
        escaped += c;
      }
      table += " " + escaped + " |";
    }
    table += '\n';
    if (r == 0) {
      table += '|';
      for (std::size_t i = 0; i < rows[r].size(); ++i) table += i == 0 ? "---|" : "--:|";
      table += '\n';
    }
  }
  table += "\n" + summaryCaption(agreement, record, form) + "\n";
  return table;
}

}  // namespace fluency
