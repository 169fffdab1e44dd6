// SPDX-License-Identifier: MIT
// The agreement page's section on all annotators together, the table for a paper and the
// reading aid.
#include "agreement/agreement_page.h"
#include "batch/number_format.h"
#include "report/page_text.h"

namespace fluency {

namespace {

// Builds the HTML of one page section as a string that grows by appending, so the order of the
// statements is the order on the page. annotatorPageSection directs the work: the tables over all
// annotators come first when there are more than two folders, then the paper table when measures
// were chosen, and the reading aid with the settings closes it. The paper table is not laid out
// anew but read back from the CSV text, so page and CSV show the same cells. Figures enter their
// cells unescaped, which suits numbers; titles, captions and recorded names go through
// report::html.
void valueCell(std::string& out, const std::string& text) {
  out += "<td class=\"v\">" + text + "</td>";
}

// Gives three cells in the order value, lower, upper, which has to match the three headings
// written for a form in allAnnotatorsTables.
std::string formCells(const IntraclassCorrelation& icc) {
  std::string out;
  valueCell(out, figureText(icc.value));
  valueCell(out, figureText(icc.lower));
  valueCell(out, figureText(icc.upper));
  return out;
}

std::string allAnnotatorsTables(const AnnotatorAgreement& agreement) {
  std::string out =
      "<section id=\"annotators\"><h2>All " + std::to_string(agreement.folders.size()) +
      " annotators</h2><p class=\"hint\">Over the " + std::to_string(agreement.names.size()) +
      " responses that every folder has and every file of which could be analysed. The pairs of "
      "folders are in the tables beside the agreement table; the timelines below are A's and "
      "B's.</p>\n<div class=\"tablewrap\"><table id=\"annotator-measures\"><thead><tr><th "
      "scope=\"col\">Measure</th><th>N</th>";
  // Four forms of three columns make 12 headings. Their order is tied to the formCells calls in
  // the row loop: changing one without the other puts figures under the wrong heading.
  for (const char* form : {"ICC(A,1)", "ICC(C,1)", "ICC(A,k)", "ICC(C,k)"}) {
    out += std::string("<th>") + form + "</th><th>95% CI lower</th><th>95% CI upper</th>";
  }
  out += "<th>SEM</th><th>Krippendorff &alpha; (interval)</th></tr></thead><tbody>\n";
  // The same index m picks the title and the figures, so kMeasureTable and agreement.measures must
  // keep one order.
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    const RaterMeasureAgreement& measure = agreement.measures[m];
    out += "<tr><th scope=\"row\">" + report::html(kMeasureTable[m].title) + "</th>";
    valueCell(out, std::to_string(measure.count));
    out += formCells(measure.icc.absoluteSingle) + formCells(measure.icc.consistencySingle) +
           formCells(measure.icc.absoluteAverage) + formCells(measure.icc.consistencyAverage);
    // Derived from the residual mean square kept with the ICC forms, so it needs no values of its
    // own and is undefined when that mean square is.
    valueCell(out, figureText(standardErrorOfMeasurement(measure.icc)));
    valueCell(out, figureText(measure.alpha));
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n<div class=\"tablewrap\"><table id=\"annotator-tiers\"><thead>"
         "<tr><th scope=\"col\">Tier (pooled)</th><th>samples</th><th>pairwise % agreement</th>"
         "<th>Fleiss &kappa;</th><th>Krippendorff &alpha; (nominal)</th></tr></thead><tbody>\n";
  // The pairs hold pointers, so the pooled tallies are read in place and not copied into the list.
  for (const auto& [name, tally] : {std::pair{"PAUS", &agreement.pooled.pauses},
                                    std::pair{"DYSF", &agreement.pooled.disfluencies}}) {
    out += std::string("<tr><th scope=\"row\">") + name + "</th>";
    valueCell(out, std::to_string(tally->units()));
    valueCell(out, figureText(pairwisePercentAgreement(*tally)));
    valueCell(out, figureText(fleissKappa(*tally)));
    valueCell(out, figureText(krippendorffAlphaNominal(*tally)));
    out += "</tr>\n";
  }
  out += "</tbody></table></div></section>\n";
  return out;
}

}  // namespace

std::string annotatorPageSection(const AnnotatorAgreement& agreement,
                                 const std::vector<std::size_t>& summaryMeasures, IccForm form,
                                 const AgreementRecord& record) {
  std::string out;
  // With two folders or fewer these tables are left out, and the page continues with the paper
  // table.
  if (agreement.folders.size() > 2) out += allAnnotatorsTables(agreement);
  // Without chosen measures the whole paper section goes, the copy button and its hidden text
  // included.
  if (!summaryMeasures.empty()) {
    // Made from the same four arguments as the CSV below, so the copied table and the visible one
    // describe the same data.
    const std::string markdown = summaryTableMarkdown(agreement, summaryMeasures, form, record);
    out += "<section id=\"paper\"><h2>Table for a paper</h2><div class=\"tablewrap\"><table "
           "id=\"summary-table\"><tbody>\n";
    // The CSV rows, minus the caption, as table rows; the Markdown for the copy button.
    const std::string csv = summaryTableCsv(agreement, summaryMeasures, form, record);
    std::size_t at = 0;
    std::size_t line = 0;
    // One heading line and a line per measure: 3 measures give 4 lines, and reading stops there,
    // before the caption.
    const std::size_t lines = summaryMeasures.size() + 1;
    while (at < csv.size() && line < lines) {
      // Lines are cut before quotes are looked at, so this relies on cells that hold no line
      // break.
      std::size_t end = csv.find('\n', at);
      // A last line without a line end runs to the end of the text; at then lies past the end and
      // stops the loop.
      if (end == std::string::npos) end = csv.size();
      std::string text = csv.substr(at, end - at);
      // Takes off the '\r' of a CRLF line end, which would otherwise land in the last cell.
      if (!text.empty() && text.back() == '\r') text.pop_back();
      at = end + 1;
      out += "<tr>";
      // Cells split on commas outside quotes.
      std::string cell;
      bool quoted = false;
      const char* tag = line == 0 ? "th" : "td";
      // Runs one step past the last character so that the end of the line closes the final cell
      // just as a comma does. The line a,"b,c" gives the two cells a and b,c.
      for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || (text[i] == ',' && !quoted)) {
          // Escaping comes after the splitting, since the splitter needs the raw quotes, and after
          // validUtf8, so that html receives repaired text.
          out += std::string("<") + tag + ">" + report::html(report::validUtf8(cell)) + "</" +
                 tag + ">";
          cell.clear();
        } else if (text[i] == '"') {
          // Inside quotes a doubled quote stands for one quote character: "a ""b""" becomes a "b".
          // A lone quote opens or closes the quoted stretch and is not copied.
          if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
            cell += '"';
            ++i;
          } else {
            quoted = !quoted;
          }
        } else {
          cell += text[i];
        }
      }
      out += "</tr>\n";
      ++line;
    }
    // The Markdown is escaped inside a hidden pre element. The button reads its textContent, where
    // the browser has already turned the entities back into characters, so the clipboard receives
    // the plain Markdown. The id in the script must stay that of the pre element.
    out += "</tbody></table></div><p class=\"hint\" id=\"summary-caption\">" +
           report::html(report::validUtf8(summaryCaption(agreement, record, form))) +
           "</p><p><button type=\"button\" id=\"copy-summary\" onclick=\"navigator.clipboard."
           "writeText(document.getElementById('summary-markdown').textContent)\">Copy the "
           "table as Markdown</button></p><pre id=\"summary-markdown\" hidden>" +
           report::html(report::validUtf8(markdown)) + "</pre></section>\n";
  }
  // Written whatever the agreement holds. In the settings line a pairing table takes precedence
  // over a suffix, and a suffix over plain pairing by name, so a record with both names the table
  // alone.
  out += "<section id=\"reading-aid\"><h2>Reading the figures</h2><p class=\"hint\">A reading "
         "aid, not a verdict: what counts as enough agreement depends on the measure and the "
         "use of the data, and an interval says more than a band. Koo &amp; Li (2016) read an "
         "ICC, best by its 95% confidence interval, as poor below .50, moderate from .50 to "
         ".75, good from .75 to .90 and excellent above .90. Landis &amp; Koch (1977) read a "
         "kappa as poor below 0, slight to .20, fair to .40, moderate to .60, substantial to "
         ".80 and almost perfect above. A kappa near 0 beside a high percent agreement means "
         "that one category fills most of the time: read both.</p><p class=\"hint\">Koo, T. K., "
         "&amp; Li, M. Y. (2016). A guideline of selecting and reporting intraclass correlation "
         "coefficients for reliability research. <i>Journal of Chiropractic Medicine</i>, 15(2), "
         "155&ndash;163. Landis, J. R., &amp; Koch, G. G. (1977). The measurement of observer "
         "agreement for categorical data. <i>Biometrics</i>, 33(1), 159&ndash;174.</p>"
         "<p class=\"hint\" id=\"record\">Settings: Talvex Calculator " +
         report::html(record.version) + ", tolerance " +
         formatReal(record.settings.tolerance) + " s, step " + formatReal(record.settings.step) +
         " s; pairing " +
         report::html(report::validUtf8(
             !record.pairingTable.empty() ? "by the table " + record.pairingTable
             : !record.suffix.empty()     ? "by name, the suffix " + record.suffix + " stripped"
                                          : "by name")) +
         ".</p></section>\n";
  return out;
}

}  // namespace fluency
