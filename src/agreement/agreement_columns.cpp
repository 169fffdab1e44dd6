// SPDX-License-Identifier: MIT
#include "agreement/agreement_columns.h"

#include <array>
#include <utility>

#include "analysis/annotation_scheme.h"

namespace fluency {

namespace {

// Holds the agreement's tables as constant arrays, one entry per column, each pairing a CSV
// heading and a page heading with a function that turns a row into the cell's text. The accessors
// at the end hand these arrays out as spans, and the header's templates walk a span once for the
// headings and once per row for the cells, so both keep the array's order. Counts are written
// through count, and figures through figureText, which also takes figures without a value. The
// confusion columns are the exception: their headings and cell functions are generated from the
// category counts on first use.
std::string count(std::size_t n) { return std::to_string(n); }

/// A share of count in total, in percent; nullopt when total is 0.
Figure percent(std::size_t part, std::size_t total) {
  // With no matched AS-units the clause count column has nothing to divide by, so the figure is
  // left without a value rather than becoming 0/0.
  if (total == 0) return std::nullopt;
  // The casts come before the division, since 3 / 4 in integers would give 0 instead of 75
  // percent.
  return static_cast<double>(part) / static_cast<double>(total) * 100.0;
}

/// matched / (matched + missing); nullopt when both are 0.
Figure shareMatched(std::size_t matched, std::size_t missing) {
  // Precision passes B's unmatched points as missing and recall passes A's: 8 matched and 2
  // missing give 0.8, while 0 matched and 2 missing give 0, not an absent value.
  if (matched + missing == 0) return std::nullopt;
  return static_cast<double>(matched) / static_cast<double>(matched + missing);
}

using M = MeasureAgreement;
using R = RaterMeasureAgreement;
using T = TierAgreement;

// The array's size must equal the number of entries: with too few, the rest would be filled with
// null cell pointers, which appendCells would call. Headings with a comma, such as ICC(A,1), carry
// their own CSV quotes because headingsOf copies them unchanged. Page headings go into the <th>
// cells just as unchanged, hence the HTML entities.
const std::array<AgreementColumn<M>, 12> kPairMeasure = {{
    {"N", "N", [](const M& m) { return count(m.figures.count); }},
    {"pairs left out (N/A)", "left out (N/A)", [](const M& m) { return count(m.notAvailable); }},
    {"mean A", "mean A", [](const M& m) { return figureText(m.figures.meanA); }},
    {"mean B", "mean B", [](const M& m) { return figureText(m.figures.meanB); }},
    {"mean difference (B - A)", "mean difference (B &minus; A)",
     [](const M& m) { return figureText(m.figures.meanDifference); }},
    {"lower limit of agreement", "lower limit of agreement",
     [](const M& m) { return figureText(m.figures.lowerLimit); }},
    {"upper limit of agreement", "upper limit of agreement",
     [](const M& m) { return figureText(m.figures.upperLimit); }},
    {"mean absolute difference", "mean absolute difference",
     [](const M& m) { return figureText(m.figures.meanAbsoluteDifference); }},
    {"Pearson r", "Pearson r", [](const M& m) { return figureText(m.figures.pearson); }},
    {"\"ICC(A,1)\"", "ICC(A,1)", [](const M& m) { return figureText(m.figures.icc.value); }},
    {"\"ICC(A,1) 95% CI lower\"", "ICC 95% CI lower",
     [](const M& m) { return figureText(m.figures.icc.lower); }},
    {"\"ICC(A,1) 95% CI upper\"", "ICC 95% CI upper",
     [](const M& m) { return figureText(m.figures.icc.upper); }},
}};

// An empty page heading keeps a column off the page: pageHeadings and pageCells both skip it by
// the same test, so the page's headings and cells stay aligned. The CSV still gets all of these
// columns.
const std::array<AgreementColumn<M>, 5> kPairMeasureExtra = {{
    {"Spearman rho", "", [](const M& m) { return figureText(m.spearman); }},
    {"lower limit 95% CI lower", "",
     [](const M& m) { return figureText(m.limits.lowerLimit.lower); }},
    {"lower limit 95% CI upper", "",
     [](const M& m) { return figureText(m.limits.lowerLimit.upper); }},
    {"upper limit 95% CI lower", "",
     [](const M& m) { return figureText(m.limits.upperLimit.lower); }},
    {"upper limit 95% CI upper", "",
     [](const M& m) { return figureText(m.limits.upperLimit.upper); }},
}};

// The page shows N alone here; the responses left out go to the CSV only.
const std::array<AgreementColumn<R>, 2> kRaterCount = {{
    {"N", "N", [](const R& m) { return count(m.count); }},
    {"responses left out (N/A)", "", [](const R& m) { return count(m.notAvailable); }},
}};

// On the page the interval's headings do not name their ICC, so the two bounds have to stay
// directly after the value they belong to.
const std::array<AgreementColumn<R>, 3> kRaterAbsolute = {{
    {"\"ICC(A,1)\"", "ICC(A,1)", [](const R& m) { return figureText(m.icc.absoluteSingle.value); }},
    {"\"ICC(A,1) 95% CI lower\"", "95% CI lower",
     [](const R& m) { return figureText(m.icc.absoluteSingle.lower); }},
    {"\"ICC(A,1) 95% CI upper\"", "95% CI upper",
     [](const R& m) { return figureText(m.icc.absoluteSingle.upper); }},
}};

// The CSV headings name the form of the ICC in each bound, which tells the three intervals apart,
// while the page's bounds are told apart by position alone. The SEM is not stored in the row but
// worked out from its ICC result whenever the cell is written.
const std::array<AgreementColumn<R>, 14> kRaterForms = {{
    {"\"ICC(C,1)\"", "ICC(C,1)",
     [](const R& m) { return figureText(m.icc.consistencySingle.value); }},
    {"\"ICC(C,1) 95% CI lower\"", "95% CI lower",
     [](const R& m) { return figureText(m.icc.consistencySingle.lower); }},
    {"\"ICC(C,1) 95% CI upper\"", "95% CI upper",
     [](const R& m) { return figureText(m.icc.consistencySingle.upper); }},
    {"\"ICC(A,k)\"", "ICC(A,k)",
     [](const R& m) { return figureText(m.icc.absoluteAverage.value); }},
    {"\"ICC(A,k) 95% CI lower\"", "95% CI lower",
     [](const R& m) { return figureText(m.icc.absoluteAverage.lower); }},
    {"\"ICC(A,k) 95% CI upper\"", "95% CI upper",
     [](const R& m) { return figureText(m.icc.absoluteAverage.upper); }},
    {"\"ICC(C,k)\"", "ICC(C,k)",
     [](const R& m) { return figureText(m.icc.consistencyAverage.value); }},
    {"\"ICC(C,k) 95% CI lower\"", "95% CI lower",
     [](const R& m) { return figureText(m.icc.consistencyAverage.lower); }},
    {"\"ICC(C,k) 95% CI upper\"", "95% CI upper",
     [](const R& m) { return figureText(m.icc.consistencyAverage.upper); }},
    {"MS responses", "", [](const R& m) { return figureText(m.icc.meanSquareRows); }},
    {"MS annotators", "", [](const R& m) { return figureText(m.icc.meanSquareRaters); }},
    {"MS error", "", [](const R& m) { return figureText(m.icc.meanSquareError); }},
    {"SEM", "SEM", [](const R& m) { return figureText(standardErrorOfMeasurement(m.icc)); }},
    {"Krippendorff alpha (interval)", "Krippendorff &alpha; (interval)",
     [](const R& m) { return figureText(m.alpha); }},
}};

/// The event-level cells of a tier's boundaries (or of the syllables).
template <PointMatch TierAgreement::*Match>
std::string matchedCell(const T& t) {
  // The parentheses are needed: the dot binds tighter than .*, so without them the compiler would
  // look for matched in the member pointer itself. The field is a template argument because a
  // column's cell is a plain function pointer, which cannot carry along which field to read.
  return count((t.*Match).matched);
}
template <PointMatch TierAgreement::*Match>
std::string onlyACell(const T& t) {
  return count((t.*Match).onlyA);
}
template <PointMatch TierAgreement::*Match>
std::string onlyBCell(const T& t) {
  return count((t.*Match).onlyB);
}
template <PointMatch TierAgreement::*Match>
std::string precisionCell(const T& t) {
  // A is the reference, so what only B marked counts against precision: 8 matched and 2 only in B
  // give 0.8.
  return figureText(shareMatched((t.*Match).matched, (t.*Match).onlyB));
}
template <PointMatch TierAgreement::*Match>
std::string recallCell(const T& t) {
  // What only A marked is what B missed: 8 matched and 8 only in A give a recall of 0.5.
  return figureText(shareMatched((t.*Match).matched, (t.*Match).onlyA));
}

// Every column here has a page heading, so the page and the CSV show the same set. The clause
// count column takes its share of the matched AS-units, not of all units.
const std::array<AgreementColumn<T>, 18> kPairTier = {{
    {"SYLL matched", "SYLL matched", &matchedCell<&T::syllables>},
    {"SYLL A only", "SYLL A only", &onlyACell<&T::syllables>},
    {"SYLL B only", "SYLL B only", &onlyBCell<&T::syllables>},
    {"SYLL F1", "SYLL F1", [](const T& t) { return figureText(t.syllables.f1()); }},
    {"SYLL mean absolute offset", "SYLL mean absolute offset (s)",
     [](const T& t) { return figureText(t.syllables.meanOffset()); }},
    {"PAUS samples", "PAUS samples", [](const T& t) { return count(t.pauses.total()); }},
    {"PAUS percent agreement", "PAUS % agreement",
     [](const T& t) { return figureText(percentAgreement(t.pauses)); }},
    {"PAUS kappa", "PAUS kappa", [](const T& t) { return figureText(cohenKappa(t.pauses)); }},
    {"PAUS boundary F1", "PAUS boundary F1",
     [](const T& t) { return figureText(t.pauseBoundaries.f1()); }},
    {"ASUN boundary F1", "ASUN boundary F1",
     [](const T& t) { return figureText(t.unitBoundaries.f1()); }},
    {"ASUN units matched", "ASUN units matched", [](const T& t) { return count(t.unitsMatched); }},
    {"ASUN error flag percent agreement", "ASUN flag % agreement",
     [](const T& t) { return figureText(percentAgreement(t.unitErrors)); }},
    {"ASUN error flag kappa", "ASUN flag kappa",
     [](const T& t) { return figureText(cohenKappa(t.unitErrors)); }},
    {"ASUN clause count percent exact", "ASUN clause count % exact",
     [](const T& t) { return figureText(percent(t.clausesSame, t.unitsMatched)); }},
    {"DYSF samples", "DYSF samples", [](const T& t) { return count(t.disfluencies.total()); }},
    {"DYSF percent agreement", "DYSF % agreement",
     [](const T& t) { return figureText(percentAgreement(t.disfluencies)); }},
    {"DYSF kappa", "DYSF kappa", [](const T& t) { return figureText(cohenKappa(t.disfluencies)); }},
    {"SENT boundary F1", "SENT boundary F1",
     [](const T& t) { return figureText(t.sentenceBoundaries.f1()); }},
}};

// CSV only. These are the counts, precision and recall behind the F1 columns of kPairTier, so SYLL
// needs just two entries: its counts already stand in that table.
const std::array<AgreementColumn<T>, 17> kEvents = {{
    {"SYLL precision", "", &precisionCell<&T::syllables>},
    {"SYLL recall", "", &recallCell<&T::syllables>},
    {"PAUS boundaries matched", "", &matchedCell<&T::pauseBoundaries>},
    {"PAUS boundaries A only", "", &onlyACell<&T::pauseBoundaries>},
    {"PAUS boundaries B only", "", &onlyBCell<&T::pauseBoundaries>},
    {"PAUS boundary precision", "", &precisionCell<&T::pauseBoundaries>},
    {"PAUS boundary recall", "", &recallCell<&T::pauseBoundaries>},
    {"ASUN boundaries matched", "", &matchedCell<&T::unitBoundaries>},
    {"ASUN boundaries A only", "", &onlyACell<&T::unitBoundaries>},
    {"ASUN boundaries B only", "", &onlyBCell<&T::unitBoundaries>},
    {"ASUN boundary precision", "", &precisionCell<&T::unitBoundaries>},
    {"ASUN boundary recall", "", &recallCell<&T::unitBoundaries>},
    {"SENT boundaries matched", "", &matchedCell<&T::sentenceBoundaries>},
    {"SENT boundaries A only", "", &onlyACell<&T::sentenceBoundaries>},
    {"SENT boundaries B only", "", &onlyBCell<&T::sentenceBoundaries>},
    {"SENT boundary precision", "", &precisionCell<&T::sentenceBoundaries>},
    {"SENT boundary recall", "", &recallCell<&T::sentenceBoundaries>},
}};

/// The pauses and AS-units matched one to one by overlap: the event-level cells and the F1.
template <PointMatch TierAgreement::*Match>
std::string f1Cell(const T& t) {
  return figureText((t.*Match).f1());
}

// These read pauseEvents and unitEvents, not the boundary fields used in kEvents. The heading
// "ASUN units overlapping" stays distinct from "ASUN units matched" in kPairTier, which reads the
// separate unitsMatched count.
const std::array<AgreementColumn<T>, 12> kSpans = {{
    {"PAUS pauses matched", "", &matchedCell<&T::pauseEvents>},
    {"PAUS pauses A only", "", &onlyACell<&T::pauseEvents>},
    {"PAUS pauses B only", "", &onlyBCell<&T::pauseEvents>},
    {"PAUS pause precision", "", &precisionCell<&T::pauseEvents>},
    {"PAUS pause recall", "", &recallCell<&T::pauseEvents>},
    {"PAUS pause F1", "", &f1Cell<&T::pauseEvents>},
    {"ASUN units overlapping", "", &matchedCell<&T::unitEvents>},
    {"ASUN units A only", "", &onlyACell<&T::unitEvents>},
    {"ASUN units B only", "", &onlyBCell<&T::unitEvents>},
    {"ASUN unit precision", "", &precisionCell<&T::unitEvents>},
    {"ASUN unit recall", "", &recallCell<&T::unitEvents>},
    {"ASUN unit F1", "", &f1Cell<&T::unitEvents>},
}};

// Named functions rather than lambdas, since kRaterTally and kRaterUnits both write their cells
// with them.
std::string unitsCell(const CategoryTally& tally) { return count(tally.units()); }
std::string pairwiseCell(const CategoryTally& tally) {
  return figureText(pairwisePercentAgreement(tally));
}
std::string fleissCell(const CategoryTally& tally) { return figureText(fleissKappa(tally)); }
std::string nominalAlphaCell(const CategoryTally& tally) {
  return figureText(krippendorffAlphaNominal(tally));
}

// The headings name no tier, because the same columns serve more than one; whoever writes the CSV
// has to put the tier's name before each.
const std::array<AgreementColumn<CategoryTally>, 4> kRaterTally = {{
    {"samples (all annotators)", "samples", &unitsCell},
    {"pairwise percent agreement", "pairwise % agreement", &pairwiseCell},
    {"Fleiss kappa", "Fleiss &kappa;", &fleissCell},
    {"Krippendorff alpha (nominal)", "Krippendorff &alpha; (nominal)", &nominalAlphaCell},
}};

// The same four figures as in kRaterTally, but over the tally of AS-unit error flags. The headings
// are complete as they stand, and the page shows none of them.
const std::array<AgreementColumn<CategoryTally>, 4> kRaterUnits = {{
    {"ASUN units matched by all annotators", "", &unitsCell},
    {"ASUN error flag pairwise percent agreement", "", &pairwiseCell},
    {"ASUN error flag Fleiss kappa", "", &fleissCell},
    {"ASUN error flag Krippendorff alpha (nominal)", "", &nominalAlphaCell},
}};

/// The confusion matrices' columns: a cell per pair of categories of PAUS, then of DYSF, A's
/// category the outer order; each heading "PAUS samples A silent B fp".
template <Confusion TierAgreement::*Counts, std::size_t Cell, std::size_t Categories>
std::string confusionCell(const T& t) {
  // Cell numbers the matrix row by row, so the quotient is A's category and the remainder B's.
  // With 3 categories, cell 5 is A's category 1 and B's category 2.
  return count((t.*Counts).at(Cell / Categories, Cell % Categories));
}

constexpr std::size_t kPauseCells = kPauseCategories * kPauseCategories;
constexpr std::size_t kDisfluencyCells = kDisfluencyCategories * kDisfluencyCategories;
// The square matrices are laid end to end, PAUS first: with 3 and 4 categories there would be 9 +
// 16 = 25 columns. Headings and cells both depend on this layout.
constexpr std::size_t kConfusionCells = kPauseCells + kDisfluencyCells;

/// The names of a tier's categories as the headings give them, "none" the last.
std::string_view categoryName(bool pauses, std::size_t c) {
  // An index past the end of the words stands for the category without a word, so the test both
  // names it and keeps the lookup within the array.
  if (pauses) return c < kPauseWords.size() ? kPauseWords[c] : std::string_view("none");
  return c < kDisfluencyCodes.size() ? kDisfluencyCodes[c] : std::string_view("none");
}

const std::array<std::string, kConfusionCells>& confusionHeadings() {
  // Static because each column keeps only a string_view of its heading: the strings must live as
  // long as the columns do. They are built once, on the first call.
  static const std::array<std::string, kConfusionCells> headings = [] {
    std::array<std::string, kConfusionCells> texts;
    for (std::size_t i = 0; i < kConfusionCells; ++i) {
      const bool pauses = i < kPauseCells;
      // The DYSF cells start again from 0 after the PAUS block, so index kPauseCells is the DYSF
      // cell for category 0 of both A and B.
      const std::size_t cell = pauses ? i : i - kPauseCells;
      const std::size_t categories = pauses ? kPauseCategories : kDisfluencyCategories;
      // This split into quotient and remainder must match the one in confusionCell, or a heading
      // would name a different pair from the one its cell counts.
      texts[i] = std::string(pauses ? "PAUS" : "DYSF") + " samples A " +
                 std::string(categoryName(pauses, cell / categories)) + " B " +
                 std::string(categoryName(pauses, cell % categories));
    }
    return texts;
  }();
  return headings;
}

// The cell's number is a template argument of confusionCell, so a run-time loop could not fill
// this table; the two index sequences give one instantiation per cell instead.
template <std::size_t... Pause, std::size_t... Disfluency>
std::array<AgreementColumn<T>, kConfusionCells> confusionColumnsOf(
    std::index_sequence<Pause...>, std::index_sequence<Disfluency...>) {
  const std::array<std::string, kConfusionCells>& headings = confusionHeadings();
  // The heading's index is shifted by kPauseCells for DYSF, but the cell's number is not, because
  // it counts within the DYSF matrix. All page headings are empty, so the matrices appear in the
  // CSV only.
  return {{{headings[Pause], "", &confusionCell<&T::pauses, Pause, kPauseCategories>}...,
           {headings[kPauseCells + Disfluency], "",
            &confusionCell<&T::disfluencies, Disfluency, kDisfluencyCategories>}...}};
}

const std::array<AgreementColumn<T>, kConfusionCells>& confusionTable() {
  // Static so that the span from confusionColumns stays valid after the call. Building it calls
  // confusionHeadings first, so the strings exist before any column refers to them.
  static const std::array<AgreementColumn<T>, kConfusionCells> columns = confusionColumnsOf(
      std::make_index_sequence<kPauseCells>(), std::make_index_sequence<kDisfluencyCells>());
  return columns;
}

}  // namespace

// The array converts to a span without copying its entries. The arrays behind these accessors have
// static storage, so callers may keep the span.
AgreementColumns<MeasureAgreement> pairMeasureColumns() { return kPairMeasure; }
AgreementColumns<MeasureAgreement> pairMeasureExtraColumns() { return kPairMeasureExtra; }
AgreementColumns<RaterMeasureAgreement> raterCountColumns() { return kRaterCount; }
AgreementColumns<RaterMeasureAgreement> raterAbsoluteColumns() { return kRaterAbsolute; }
AgreementColumns<RaterMeasureAgreement> raterFormColumns() { return kRaterForms; }
AgreementColumns<TierAgreement> pairTierColumns() { return kPairTier; }
AgreementColumns<TierAgreement> eventColumns() { return kEvents; }
AgreementColumns<TierAgreement> spanColumns() { return kSpans; }
AgreementColumns<TierAgreement> confusionColumns() { return confusionTable(); }
AgreementColumns<CategoryTally> raterTallyColumns() { return kRaterTally; }
AgreementColumns<CategoryTally> raterUnitColumns() { return kRaterUnits; }

}  // namespace fluency
