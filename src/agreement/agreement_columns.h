// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agreement/agreement_run.h"

namespace fluency {

/// One column of the agreement's tables, defined once for the CSV and the page: its heading in
/// the CSV (as written there, quoted where it holds a comma), its heading on the page (HTML;
/// empty where the page does not show it), and how a row's cell is written (the exact text,
/// which the page shows rounded).
template <typename Row>
struct AgreementColumn {
  std::string_view heading;
  std::string_view pageHeading;
  std::string (*cell)(const Row&);
};

template <typename Row>
using AgreementColumns = std::span<const AgreementColumn<Row>>;

/// A pair of folders' figures of one measure, after the measure's title: the measure table's
/// columns of old (N to the ICC's interval), which the page shows.
AgreementColumns<MeasureAgreement> pairMeasureColumns();
/// Spearman's rho and the intervals of the limits of agreement, which follow them.
AgreementColumns<MeasureAgreement> pairMeasureExtraColumns();

/// All folders' figures of one measure: N and the responses left out (before each folder's
/// mean, in the table of three folders or more).
AgreementColumns<RaterMeasureAgreement> raterCountColumns();
/// ICC(A,1) and its interval (after the means, with three folders or more).
AgreementColumns<RaterMeasureAgreement> raterAbsoluteColumns();
/// The other forms of the ICC, the mean squares, the SEM and Krippendorff's alpha.
AgreementColumns<RaterMeasureAgreement> raterFormColumns();

/// A pair of folders' figures of one response (or of all pooled), after the file's name: the
/// tier table's columns of old, which the page shows.
AgreementColumns<TierAgreement> pairTierColumns();
/// The event-level counts of the points and boundaries, A taken as the reference.
AgreementColumns<TierAgreement> eventColumns();

/// The pauses and AS-units matched one to one by overlap, A taken as the reference; after the
/// event-level counts.
AgreementColumns<TierAgreement> spanColumns();
/// The confusion matrices of PAUS and DYSF, a column per pair of categories ("PAUS samples A
/// silent B fp", A's categories the outer order); after every other pair column.
AgreementColumns<TierAgreement> confusionColumns();

/// All folders' figures of one tier's categories (PAUS or DYSF); in the CSV each heading follows
/// the tier's name.
AgreementColumns<CategoryTally> raterTallyColumns();
/// All folders' figures of the error flags of the AS-units that every annotator's units match.
AgreementColumns<CategoryTally> raterUnitColumns();

/// The CSV headings of the columns, each after a comma.
template <typename Row>
std::string headingsOf(AgreementColumns<Row> columns) {
  std::string text;
  for (const AgreementColumn<Row>& column : columns) {
    text += ',';
    text += column.heading;
  }
  return text;
}

/// The cells of a row, each after a comma.
template <typename Row>
void appendCells(std::string& line, AgreementColumns<Row> columns, const Row& row) {
  for (const AgreementColumn<Row>& column : columns) {
    line += ',';
    line += column.cell(row);
  }
}

/// The cells of a row in the columns the page shows.
template <typename Row>
std::vector<std::string> pageCells(AgreementColumns<Row> columns, const Row& row) {
  std::vector<std::string> cells;
  for (const AgreementColumn<Row>& column : columns) {
    if (!column.pageHeading.empty()) cells.push_back(column.cell(row));
  }
  return cells;
}

/// The page's heading cells (<th>) of the columns it shows.
template <typename Row>
std::string pageHeadings(AgreementColumns<Row> columns) {
  std::string html;
  for (const AgreementColumn<Row>& column : columns) {
    if (column.pageHeading.empty()) continue;
    html += "<th>";
    html += column.pageHeading;
    html += "</th>";
  }
  return html;
}

}  // namespace fluency
