// SPDX-License-Identifier: MIT
#include "agreement/rater_tables.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdio>

#include "agreement/agreement_columns.h"
#include "agreement/bootstrap.h"
#include "analysis/annotation_scheme.h"
#include "batch/batch_run.h"
#include "batch/in_order.h"
#include "common/file_access.h"
#include "common/number_format.h"

namespace fluency {

namespace {

// Turns the result of an agreement comparison into text: CSV tables with a heading line, and a
// short summary as CSV or Markdown. Headings and rows are built separately, so the order of the
// columns in a heading function must match the order of the appendCells calls in its table
// function. With two folders the measure and tier tables take the figures of the first pair in
// agreement.pairs besides the joint ones; with more they give the joint ones alone. The same
// heading functions are called again to recognise a table by its first line, so a change to a
// column list also changes which files are recognised.
constexpr std::string_view kSettingsHeading = "item,name,value";

constexpr std::string_view kConfusionHeading = "folders,tier,category A,category B,samples";

constexpr std::string_view kCategoryHeading =
    "folders,tier,category,samples A,samples B,samples both,percent agreement,kappa";

/// The names of the categories of PAUS and DYSF, as the tier table's disagreements name them.
std::vector<std::string> categoryNames(bool pauses) {
  // The position of a name is its category's index in a Confusion: confusionTable and
  // categoryTable look names up by that index, so the order here must follow the order in which
  // categories are numbered.
  std::vector<std::string> names;
  if (pauses) {
    for (const std::string_view word : kPauseWords) names.emplace_back(word);
  } else {
    for (const std::string_view code : kDisfluencyCodes) names.emplace_back(code);
  }
  // The missing label comes last because compareRaterTiers numbers an unlabelled sample
  // kPauseCategories - 1 or kDisfluencyCategories - 1.
  names.emplace_back("none");
  return names;
}

/// A CSV cell: quoted when the text holds a comma, a double quote or a line break.
std::string csvCell(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string cell = "\"";
  for (const char c : text) {
    // A double quote inside a quoted cell is doubled, so that it does not end the cell: a"b
    // becomes "a""b".
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + "\"";
}

// Used for the CSV tables only; the Markdown summary writes its own plain newlines.
void endLine(std::string& table) { table += kTableLineEnd; }

/// The headings of all folders' PAUS and DYSF figures, each after a comma.
std::string raterTierHeadings() {
  std::string text;
  // PAUS goes before DYSF, the order in which appendRaterTierCells writes the cells. The tier in
  // front of each heading tells apart the two runs of the same columns.
  for (const char* tier : {"PAUS", "DYSF"}) {
    for (const AgreementColumn<CategoryTally>& column : raterTallyColumns()) {
      text += std::string(",") + tier + " " + std::string(column.heading);
    }
  }
  return text;
}

void appendRaterTierCells(std::string& line, const RaterTiers& tiers) {
  appendCells(line, raterTallyColumns(), tiers.pauses);
  appendCells(line, raterTallyColumns(), tiers.disfluencies);
}

// The joint ICC columns close the line for two folders and for more; what stands before them
// differs, and annotatorMeasureTable makes the same choice for its cells.
std::string measureHeadingFor(std::size_t raters) {
  std::string heading;
  if (raters == 2) {
    heading = std::string(measureAgreementHeading()) + headingsOf(pairMeasureExtraColumns());
  } else {
    heading = "measure" + headingsOf(raterCountColumns());
    // One mean column per folder, in folder order. The rows write one cell per entry of all.means,
    // so the two line up only when that list has one entry per folder.
    for (std::size_t f = 0; f < raters; ++f) heading += ",mean " + folderLetter(f);
    heading += headingsOf(raterAbsoluteColumns());
  }
  return heading + headingsOf(raterFormColumns());
}

// With two folders the joint PAUS and DYSF columns stand between the pair's tier columns and its
// event columns, and the unit columns between the span and confusion columns. annotatorTierTable
// interleaves its cells in the same way. For other counts the line does not depend on the count.
std::string tierHeadingFor(std::size_t raters) {
  if (raters == 2) {
    return std::string(tierAgreementHeading()) + raterTierHeadings() + headingsOf(eventColumns()) +
           headingsOf(spanColumns()) + headingsOf(raterUnitColumns()) +
           headingsOf(confusionColumns());
  }
  return "file" + raterTierHeadings() + headingsOf(raterUnitColumns());
}

std::string pairMeasureHeading() {
  return "folders," + std::string(measureAgreementHeading()) +
         headingsOf(pairMeasureExtraColumns());
}

// Unlike the two-folder tier heading this one has no joint columns, since a row here describes
// just two of the folders.
std::string pairTierHeading() {
  return "folders," + std::string(tierAgreementHeading()) + headingsOf(eventColumns()) +
         headingsOf(spanColumns()) + headingsOf(confusionColumns());
}

// Joins the letters of the pair's two folders with a hyphen. The settings table lists the same
// letters beside the folders, which is how a reader finds out which folders a row compares.
std::string pairName(const AnnotatorAgreement& agreement, const FolderPairAgreement& pair) {
  (void)agreement;
  return folderLetter(pair.first) + "-" + folderLetter(pair.second);
}

// Returns a reference into measure, so the result must not outlive it.
const IntraclassCorrelation& formOf(const RaterMeasureAgreement& measure, IccForm form) {
  switch (form) {
    case IccForm::ConsistencySingle:
      return measure.icc.consistencySingle;
    case IccForm::AbsoluteAverage:
      return measure.icc.absoluteAverage;
    case IccForm::ConsistencyAverage:
      return measure.icc.consistencyAverage;
    // The single absolute form leaves the switch for the final return, so the function has a
    // result on each path, even for a value outside the enum.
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
  // A small negative figure such as -0.004 rounds to "-0.00". The sign has to go before the prefix
  // tests below, or the text would come out as "-.00".
  if (text == "-0.00") text = "0.00";
  if (text.starts_with("0.")) return text.substr(1);
  // For "-0.12", substr(2) drops the sign and the zero and leaves ".12", and the sign is put back.
  // "1.00" and "-1.00" match neither prefix and stay whole.
  if (text.starts_with("-0.")) return "-" + text.substr(2);
  return text;
}

/// A figure in the measure's unit: two decimals.
std::string unitText(const Figure& figure) {
  if (!figure) return "N/A";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", *figure);
  std::string text = buffer;
  // The leading zero stays here, unlike in correlationText, because a figure in the measure's unit
  // can exceed 1; only the sign of a rounded zero is dropped.
  return text == "-0.00" ? "0.00" : text;
}

// Changes only the letters A to Z, whatever the locale; other bytes pass through. measuresNamed
// applies it to both sides of its comparison.
std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Returns a view into the caller's text, so that text must stay alive. Only spaces and tabs are
// cut; an entry of nothing else becomes empty.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

/// The summary's rows: its heading, then one per measure, as cells.
std::vector<std::vector<std::string>> summaryRows(const AnnotatorAgreement& agreement,
                                                  const std::vector<std::size_t>& measures,
                                                  IccForm form) {
  // This choice fixes the width of the table: five cells with two folders, four otherwise. The
  // heading and the rows both follow it, and with two folders agreement.pairs must not be empty.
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
  // The entries are indexes from 0, as measuresNamed returns them, and are not range-checked here.
  // Rows keep the caller's order, and a measure listed twice gets two rows.
  for (const std::size_t m : measures) {
    const RaterMeasureAgreement& all = agreement.measures[m];
    const IntraclassCorrelation& icc = formOf(all, form);
    // The third cell reads like ".93 [.88, .96]", or "N/A [N/A, N/A]" where the form is not
    // defined. Its comma is why the CSV writer must pass cells through csvCell.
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

std::string folderPairMeasureHeading() { return pairMeasureHeading(); }

std::string folderPairTierHeading() { return pairTierHeading(); }

std::string_view confusionHeading() { return kConfusionHeading; }

std::string_view categoryHeading() { return kCategoryHeading; }

std::string_view agreementSettingsHeading() { return kSettingsHeading; }

std::string annotatorTierHeading(std::size_t folders) { return tierHeadingFor(folders); }

// The match is exact, letter case included: "a,1" and "A, 1" both give nullopt.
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
  // The dot is looked for in the file name alone, so that a dot in a directory's name is not taken
  // for the start of the extension.
  const std::string name = fileNameOf(file);
  const std::size_t dot = name.rfind('.');
  // The extension starts at the last dot; with no dot, or only one that opens the name, the part
  // goes at the very end. For "out/data.v2.csv" the name has 11 characters and its last dot is at
  // 7, so cut is 15 - (11 - 7) = 11, and the part "tiers" gives "out/data.v2-tiers.csv".
  const std::size_t cut =
      dot == std::string::npos || dot == 0 ? file.size() : file.size() - (name.size() - dot);
  // A given extension replaces the old one and must bring its own dot, as none is added.
  return file.substr(0, cut) + "-" + std::string(part) +
         (extension.empty() ? file.substr(cut) : std::string(extension));
}

std::string annotatorMeasureTable(const AnnotatorAgreement& agreement) {
  const std::size_t k = agreement.folders.size();
  std::string table = measureHeadingFor(k);
  endLine(table);
  // Each measure gets a row, even where its figures are missing, so agreement.measures needs at
  // least kMeasureCount entries.
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    const RaterMeasureAgreement& all = agreement.measures[m];
    std::string line(kMeasureTable[m].title);
    if (k == 2) {
      const MeasureAgreement& pair = agreement.pairs.front().agreement.measures[m];
      appendCells(line, pairMeasureColumns(), pair);
      appendCells(line, pairMeasureExtraColumns(), pair);
    } else {
      appendCells(line, raterCountColumns(), all);
      for (const Figure& mean : all.means) {
        line += ',';
        line += figureText(mean);
      }
      appendCells(line, raterAbsoluteColumns(), all);
    }
    appendCells(line, raterFormColumns(), all);
    table += line;
    endLine(table);
  }
  return table;
}

std::string annotatorTierTable(const AnnotatorAgreement& agreement) {
  const std::size_t k = agreement.folders.size();
  std::string table = tierHeadingFor(k);
  endLine(table);
  // The index r runs over names and tiers alike, and with two folders over the pair's own list
  // too, so these lists must keep the same order and length.
  for (std::size_t r = 0; r < agreement.names.size(); ++r) {
    // Names that are not plain text go escaped, as in measures.csv.
    std::string line = identifierCell(displayName(agreement.names[r]));
    // With two folders the pair's rows are the responses compared in both, in the same order.
    const TierAgreement* pair = k == 2 ? &agreement.pairs.front().agreement.pairs[r].tiers : nullptr;
    // The null pointer leaves the pair's columns out when there are more than two folders. The
    // order of these calls is that of tierHeadingFor(2), and moving one would shift cells under
    // the wrong headings.
    if (pair != nullptr) appendCells(line, pairTierColumns(), *pair);
    appendRaterTierCells(line, agreement.tiers[r]);
    if (pair != nullptr) appendCells(line, eventColumns(), *pair);
    if (pair != nullptr) appendCells(line, spanColumns(), *pair);
    appendCells(line, raterUnitColumns(), agreement.tiers[r].unitFlags);
    if (pair != nullptr) appendCells(line, confusionColumns(), *pair);
    table += line;
    endLine(table);
  }
  std::string pooled = k == 2 ? "all pairs" : "all responses";
  // The first pair is taken here whatever the number of folders, so agreement.pairs must not be
  // empty even where its pool is not printed.
  const TierAgreement& pairPool = agreement.pairs.front().agreement.pooled;
  if (k == 2) appendCells(pooled, pairTierColumns(), pairPool);
  appendRaterTierCells(pooled, agreement.pooled);
  if (k == 2) appendCells(pooled, eventColumns(), pairPool);
  if (k == 2) appendCells(pooled, spanColumns(), pairPool);
  appendCells(pooled, raterUnitColumns(), agreement.pooled.unitFlags);
  if (k == 2) appendCells(pooled, confusionColumns(), pairPool);
  table += pooled;
  endLine(table);
  return table;
}

std::string folderPairMeasureTable(const AnnotatorAgreement& agreement) {
  std::string table = pairMeasureHeading();
  endLine(table);
  for (const FolderPairAgreement& pair : agreement.pairs) {
    const std::string name = pairName(agreement, pair);
    // Rows are grouped by pair and then by measure: three pairs give 3 * kMeasureCount rows.
    for (std::size_t m = 0; m < kMeasureCount; ++m) {
      std::string line = name + "," + std::string(kMeasureTable[m].title);
      appendCells(line, pairMeasureColumns(), pair.agreement.measures[m]);
      appendCells(line, pairMeasureExtraColumns(), pair.agreement.measures[m]);
      table += line;
      endLine(table);
    }
  }
  return table;
}

std::string folderPairTierTable(const AnnotatorAgreement& agreement, unsigned threads) {
  std::string table = pairTierHeading();
  endLine(table);
  // Each pair of folders' rows are written on any of the threads, then put in their order.
  const auto rowsOf = [&](const FolderPairAgreement& pair) {
    // Each call fills a string of its own and only reads agreement, so the rows of several pairs
    // can be built at the same time.
    std::string rows;
    // The argument first already holds the first two cells, the pair's name and the file's. The
    // four column lists follow in the order of pairTierHeading.
    const auto appendRow = [&](const std::string& first, const TierAgreement& tiers) {
      rows += first;
      appendCells(rows, pairTierColumns(), tiers);
      appendCells(rows, eventColumns(), tiers);
      appendCells(rows, spanColumns(), tiers);
      appendCells(rows, confusionColumns(), tiers);
      endLine(rows);
    };
    const std::string name = pairName(agreement, pair);
    for (const ComparedPair& compared : pair.agreement.pairs) {
      appendRow(name + "," + identifierCell(displayName(compared.name)), compared.tiers);
    }
    appendRow(name + ",all pairs", pair.agreement.pooled);
    return rows;
  };
  const std::size_t pairs = agreement.pairs.size();
  // Only the last callback touches table; it appends a pair's finished rows in one piece, so rows
  // of different pairs do not mix.
  runInOrder<std::string>(
      pairs, threadsFor(pairs, threads), pairs, [] { return true; },
      [&](std::size_t p) { return rowsOf(agreement.pairs[p]); },
      [&](std::size_t, const std::string& rows) {
        table += rows;
        return true;
      });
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
      // Combinations that never occurred are written too, with a count of 0: three categories give
      // nine rows per pair and tier. Rows with equal names are the samples on which both
      // annotators agree.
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
        // inA becomes the sum of the category's row and inB the sum of its column, so the samples
        // both gave it are counted in each.
        std::size_t inA = 0;
        std::size_t inB = 0;
        for (std::size_t a = 0; a < counts.categories(); ++a) {
          for (std::size_t b = 0; b < counts.categories(); ++b) {
            const std::size_t times = counts.at(a, b);
            // Index 0 stands for category c and 1 for the rest. Take c = 0 and counts (0,0) = 5,
            // (0,1) = 2, (1,0) = 1, (1,1) = 4: A has 7 samples, B has 6 and both have 5. Agreement
            // is 9 of 12, or 75 %; chance gives (7 * 6 + 5 * 6) / 144 = 0.5, so kappa is (0.75 -
            // 0.5) / 0.5 = 0.5.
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
  // The three cells all go through csvCell, so a folder path or a reason that holds a comma still
  // fills one column.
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
  // A pairing table takes precedence: when a suffix is set as well, only the table is named.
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
  // The comparison is for the whole line, so firstLine must come without its line end and with
  // nothing before the heading.
  if (firstLine == measureAgreementHeading() || firstLine == tierAgreementHeading() ||
      firstLine == kSettingsHeading || firstLine == kConfusionHeading ||
      firstLine == kCategoryHeading || firstLine == bootstrapHeading() ||
      firstLine == pairMeasureHeading() ||
      firstLine == pairTierHeading()) {
    return true;
  }
  // The tier tables as versions before the event-level columns wrote them.
  const std::string pairColumns = std::string(tierAgreementHeading());
  const std::string events = headingsOf(eventColumns());
  // Each of these lines is only the beginning of a present heading, so the comparison with the
  // full headings does not find it and it needs a test of its own.
  if (firstLine == "folders," + pairColumns + events ||
      firstLine == pairColumns + raterTierHeadings() + events ||
      firstLine == "file" + raterTierHeadings()) {
    return true;
  }
  // The measure heading has a mean column per folder, so each number of folders has its own line
  // and must be rebuilt to be compared. The tier heading is the same for all counts above 2.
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
    // Moves past the entry just taken. "2,8" gives "2" and leaves "8", which then leaves nothing
    // and ends the loop; a comma at the very end adds no further entry.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    std::optional<std::size_t> found;
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), number);
    // An entry is a number only if the digits fill it. In "8. number of sentences" parsing stops
    // at the dot, so the entry is looked up as a title instead.
    if (error == std::errc() && end == entry.data() + entry.size()) {
      // Numbers count from 1 and indexes from 0, so "8" gives 7. A number outside the range leaves
      // found empty and is reported as unknown.
      if (number >= 1 && number <= kMeasureCount) found = number - 1;
    } else {
      const std::string wanted = lowerCase(entry);
      for (std::size_t m = 0; m < kMeasureCount && !found; ++m) {
        const std::string title = lowerCase(kMeasureTable[m].title);
        // The text after the first ". " is the title without its number, so "8. number of
        // sentences" is found by its full text or by "number of sentences".
        const std::size_t space = title.find(". ");
        if (title == wanted || (space != std::string::npos && title.substr(space + 2) == wanted)) {
          found = m;
        }
      }
    }
    // The first unknown entry ends the reading: the measures before it stay in the result and
    // later entries are not looked at, so a caller should check unknown before using the list.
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
  // The two halves of the form are worked out separately: the A forms give absolute agreement and
  // the C forms consistency, while ",1" gives single and ",k" average measures. ICC(C,k) thus
  // reads "consistency, average measures".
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
  // Explains just the columns that summaryRows adds for this number of folders, so the two choices
  // must change together.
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
  // The caption contains commas, so it is quoted and fills a single cell; the last line therefore
  // has fewer cells than the rows above it.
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
        // A bare bar would end the cell in a Markdown table, so it is written with a backslash
        // before it.
        if (c == '|') escaped += '\\';
        escaped += c;
      }
      table += " " + escaped + " |";
    }
    table += '\n';
    // Markdown needs this delimiter row directly below the heading, with one cell per column. The
    // first column keeps the default alignment and the figures are set to the right: four columns
    // give |---|--:|--:|--:|.
    if (r == 0) {
      table += '|';
      for (std::size_t i = 0; i < rows[r].size(); ++i) table += i == 0 ? "---|" : "--:|";
      table += '\n';
    }
  }
  // The empty line ends the table; without it the caption would be read as another row.
  table += "\n" + summaryCaption(agreement, record, form) + "\n";
  return table;
}

}  // namespace fluency
