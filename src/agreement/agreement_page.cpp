// SPDX-License-Identifier: MIT
#include "agreement/agreement_page.h"

#include "agreement/agreement_columns.h"
#include "common/number_format.h"
#include "report/file_report.h"
#include "report/page_assets.h"
#include "report/page_scheme.h"
#include "report/page_text.h"
#include "report/run_report.h"

namespace fluency {

// The agreement page's own files (src/agreement/assets), embedded at build time.
std::string_view agreementFrame();
std::string_view agreementStyle();
std::string_view agreementScript();

namespace {

using report::appendHtml;
using report::appendJsonString;
using report::appendNumber;

/// A table cell holding a value's exact text; the page's script shows it rounded.
void appendValueCell(std::string& out, const std::string& text) {
  // The text goes in as it stands, without escaping, so a caller must pass cell texts that are
  // already fit for HTML.
  out += "<td class=\"v\">";
  out += text;
  out += "</td>";
}

/// Appends a table row: its heading cell (already HTML), then a value cell per text.
void appendRow(std::string& out, const std::string& heading,
               const std::vector<std::string>& texts) {
  // The row keeps the order of the texts, so they must come in the order of the table's headings.
  out += "<tr>" + heading;
  for (const std::string& text : texts) appendValueCell(out, text);
  out += "</tr>\n";
}

// One row per entry of kMeasureTable. The title is escaped here because appendRow takes its
// heading cell as finished HTML. The cells come from pairMeasureColumns, the column set that also
// fills the measureHeadings slot, so headings and values stay aligned.
std::string measureRows(const FolderAgreement& agreement) {
  std::string out;
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    appendRow(out, "<th scope=\"row\">" + report::html(kMeasureTable[m].title) + "</th>",
              pageCells(pairMeasureColumns(), agreement.measures[m]));
  }
  return out;
}

/// The number of a pair's view (its section's id is "pairN"), which agreementPairView wrote
/// first; 0 for a pair without a view. The pairs left out are numbered too, so a pair's
/// number may differ from its place among the pairs kept.
std::size_t pairNumber(std::string_view view) {
  // Must match, character for character, the opening that agreementPairView writes. If only one of
  // the two is changed, pairs with a view get the number 0 as well.
  constexpr std::string_view start = "<section class=\"pair\" id=\"pair";
  if (!view.starts_with(start)) return 0;
  std::size_t n = 0;
  // Reads digits up to the closing quote of the id. For a view that opens with id="pair12" n goes
  // 0, 1, 12.
  for (std::size_t i = start.size(); i < view.size() && view[i] >= '0' && view[i] <= '9'; ++i) {
    n = 10 * n + static_cast<std::size_t>(view[i] - '0');
  }
  return n;
}

/// A text for the page as its HTML shows it (invalid UTF-8 and control characters but tab
/// and line feed as U+FFFD), to be written as JSON that the page's script escapes.
std::string shownText(std::string_view text) {
  std::string out;
  for (const char c : report::validUtf8(text)) {
    // Where char is signed, a byte such as 0xC3 would compare as negative and so as less than
    // 0x20. The cast lets the bytes of multi-byte characters pass unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) {
      out += "\xEF\xBF\xBD";
    } else {
      out += c;
    }
  }
  return out;
}

/// The tier table's rows, one per pair, as JSON that the page's script draws (the rows in
/// view only): each the file's name, then the figures' exact texts.
std::string tierRows(const FolderAgreement& agreement) {
  // The rows follow agreement.pairs, and tierLinks walks the same list, so that row p and link p
  // belong to the same pair. Any filtering or sorting must be done in both. Without pairs the
  // result is an empty array.
  std::string out = "[";
  for (std::size_t p = 0; p < agreement.pairs.size(); ++p) {
    if (p > 0) out += ",\n";
    out += '[';
    appendJsonString(out, shownText(agreement.pairs[p].name));
    // The figures go as JSON strings, not numbers, so that the script receives each text exactly
    // as pageCells gave it.
    for (const std::string& text : pageCells(pairTierColumns(), agreement.pairs[p].tiers)) {
      out += ',';
      appendJsonString(out, text);
    }
    out += ']';
  }
  out += ']';
  return out;
}

/// For each of the tier table's rows, the number of the pair's section its name links to.
std::string tierLinks(const FolderAgreement& agreement) {
  // Two pairs whose views are numbered 1 and 3 give [1,3]; a pair without a view gives 0, which is
  // no section's number, as those start at 1.
  std::string out = "[";
  for (std::size_t p = 0; p < agreement.pairs.size(); ++p) {
    if (p > 0) out += ',';
    out += std::to_string(pairNumber(agreement.pairs[p].view));
  }
  out += ']';
  return out;
}

// An empty list still gives a valid array, so a measure that no pair has a value for leaves the
// plot's JSON well formed.
void appendNumbers(std::string& out, const std::vector<double>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    appendNumber(out, values[i]);
  }
  out += ']';
}

// A missing figure is written as null, so that its key stays in the object and the JSON stays
// valid.
void appendFigure(std::string& out, const Figure& figure) {
  if (figure) {
    appendNumber(out, *figure);
  } else {
    out += "null";
  }
}

/// The plot's data: each measure's title, values of A and B, their pairs, and the lines.
std::string plotData(const FolderAgreement& agreement) {
  // The names stand in the order of agreement.pairs, because each measure's "p" list refers to
  // them by place, counted from 0.
  std::string out = "{\"names\":[";
  for (std::size_t p = 0; p < agreement.pairs.size(); ++p) {
    if (p > 0) out += ',';
    appendJsonString(out, agreement.pairs[p].name);
  }
  out += "],\"measures\":[";
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    const MeasureAgreement& measure = agreement.measures[m];
    if (m > 0) out += ',';
    out += "{\"title\":";
    appendJsonString(out, kMeasureTable[m].title);
    out += ",\"a\":";
    appendNumbers(out, measure.a);
    out += ",\"b\":";
    appendNumbers(out, measure.b);
    // The lists a, b and p run in parallel: entry i of each belongs to one pair. A pair where
    // either side lacks the measure is in none of them, so with three pairs and the second not
    // available, p is [0,2]. That is why the places are written out rather than implied.
    out += ",\"p\":[";
    for (std::size_t i = 0; i < measure.pair.size(); ++i) {
      if (i > 0) out += ',';
      out += std::to_string(measure.pair[i]);
    }
    out += "],\"mean\":";
    appendFigure(out, measure.figures.meanDifference);
    out += ",\"lo\":";
    appendFigure(out, measure.figures.lowerLimit);
    out += ",\"hi\":";
    appendFigure(out, measure.figures.upperLimit);
    out += '}';
  }
  out += "]}";
  return out;
}

std::string leftOutList(const FolderAgreement& agreement) {
  // With nothing left out the slot stays empty, so no notice box appears.
  if (agreement.leftOut.empty()) return {};
  std::string out = "<div class=\"notice\"><p>Left out:</p><ul id=\"left-out\">";
  for (const LeftOutFile& file : agreement.leftOut) {
    out += "<li><code>";
    // File names may hold bytes that are not valid UTF-8 or characters that mean something in
    // HTML, so they are repaired first and escaped afterwards. The reason gets the same treatment,
    // since it can hold a diagnostic line.
    appendHtml(out, report::validUtf8(file.name));
    out += "</code>: ";
    appendHtml(out, report::validUtf8(file.why));
    out += "</li>";
  }
  out += "</ul></div>\n";
  return out;
}

}  // namespace

// Called through PairView while the responses are analysed, possibly on several threads at once,
// so it builds its text from its arguments alone and must not come to rely on shared state.
std::string agreementPairView(std::size_t index, const FileAnalysis& a, const FileAnalysis& b,
                              const std::vector<Disagreement>& disagreements) {
  // The index counts from 0 over the responses that both of the first two folders have. Adding one
  // makes the first section pair1 and leaves 0 free for pairNumber to mean no view.
  const std::string n = std::to_string(index + 1);
  // pairNumber reads the number back from this opening, so the section tag must come first, with
  // its class and id in this form. The same number ties the section to its marks script further
  // down.
  std::string out = "<section class=\"pair\" id=\"pair" + n + "\" data-p=\"" + n + "\"><h2>";
  appendHtml(out, report::validUtf8(a.name));
  out += ": " + std::to_string(disagreements.size()) +
         (disagreements.size() == 1 ? " disagreement" : " disagreements") + "</h2>\n";
  if (!disagreements.empty()) {
    out += "<ul class=\"disagreements\">";
    for (const Disagreement& d : disagreements) {
      out += "<li data-a=\"" + report::number(d.start) + "\" data-b=\"" + report::number(d.end) +
             "\">" + report::number(d.start);
      // A disagreement that starts and ends at the same time is shown as a single time; otherwise
      // both ends are given, as in 2.5–3.1 s.
      if (d.end != d.start) out += "\u2013" + report::number(d.end);
      out += " s: ";
      appendHtml(out, d.text);
      out += "</li>";
    }
    out += "</ul>\n";
  }
  // Two sections of the run's report, numbered apart within the page.
  out += "<p class=\"side\">Annotator A</p>\n";
  // Each pair takes two consecutive section numbers, odd for A and even for B: index 0 gives 1 and
  // 2, index 3 gives 7 and 8. No two pairs on the page can therefore share one.
  out += report::fileSection(report::describeFile(a), 2 * index + 1);
  out += "<p class=\"side\">Annotator B</p>\n";
  out += report::fileSection(report::describeFile(b), 2 * index + 2);
  // The marks are one flat array of start, end, start, end, so a reader takes them two at a time.
  // Two disagreements give four numbers, and none give an empty array.
  out += "<script type=\"application/json\" id=\"marks" + n + "\">[";
  for (std::size_t i = 0; i < disagreements.size(); ++i) {
    if (i > 0) out += ',';
    appendNumber(out, disagreements[i].start);
    out += ',';
    appendNumber(out, disagreements[i].end);
  }
  out += "]</script></section>\n";
  return out;
}

std::string agreementPage(const FolderAgreement& agreement,
                          const std::vector<std::string>& folders,
                          const AgreementSettings& settings, std::string_view extraSections) {
  const std::size_t annotators = folders.size();
  std::string page;
  // The frame decides where each part goes: its text is copied by the first callback and its slots
  // are filled by the second, both appending to page. The order of the branches below does not
  // matter, and a slot name that none of them knows adds nothing.
  report::walkFrame(
      agreementFrame(), [&](std::string_view text) { page += text; },
      [&](std::string_view slot) {
        if (slot == "title") {
          // "A and B", "A, B and C".
          for (std::size_t f = 0; f < annotators; ++f) {
            if (f > 0) page += f + 1 == annotators ? " and " : ", ";
            appendHtml(page, report::validUtf8(folders[f]));
          }
        } else if (slot == "folders") {
          for (std::size_t f = 0; f < annotators; ++f) {
            if (f > 0) page += ", ";
            // These are the letters that the reasons for left-out files use, so a reader can match
            // "only in A" to its folder.
            page += folderLetter(f) + ": <code>";
            appendHtml(page, report::validUtf8(folders[f]));
            page += "</code>";
          }
        } else if (slot == "style") {
          page += report::pageStyle();
          // Comes after the report's style, so that at equal specificity the agreement page's own
          // rules win.
          page += agreementStyle();
        } else if (slot == "summary") {
          page += std::to_string(agreement.pairs.size()) + " pairs of files compared, " +
                  std::to_string(agreement.leftOut.size()) + " files left out.";
        } else if (slot == "settings") {
          page += "Tolerance " + formatReal(settings.tolerance) + " s, step " +
                  formatReal(settings.step) + " s.";
        } else if (slot == "annotators") {
          page += annotators == 2 ? std::string("two annotators")
                                  : std::to_string(annotators) + " annotators";
        } else if (slot == "extra") {
          // Inserted as finished HTML, so whoever builds it must have escaped its texts.
          page += extraSections;
        } else if (slot == "leftout") {
          page += leftOutList(agreement);
        } else if (slot == "measureHeadings") {
          page += pageHeadings(pairMeasureColumns());
        } else if (slot == "tierHeadings") {
          page += pageHeadings(pairTierColumns());
        } else if (slot == "measures") {
          page += measureRows(agreement);
        } else if (slot == "tiers") {
          page += tierRows(agreement);
        } else if (slot == "links") {
          page += tierLinks(agreement);
        } else if (slot == "pooled") {
          // The pooled row is written as HTML here, while the rows of the single pairs reach the
          // page as JSON.
          appendRow(page, "<th scope=\"row\">all pairs</th>",
                    pageCells(pairTierColumns(), agreement.pooled));
        } else if (slot == "plot") {
          page += plotData(agreement);
        } else if (slot == "pairs") {
          // Each view is a whole section already. A comparison run without a PairView leaves them
          // empty, and this slot then adds nothing.
          for (const ComparedPair& pair : agreement.pairs) page += pair.view;
        } else if (slot == "scheme") {
          page += report::schemeJson();
        } else if (slot == "script") {
          page += report::pageScript();
        } else if (slot == "agreement") {
          page += agreementScript();
        }
      });
  return page;
}

// The section on all annotators together, the table for a paper and the reading aid.
namespace {

std::string allAnnotatorsTables(const AnnotatorAgreement& agreement) {
  std::string out =
      "<section id=\"annotators\"><h2>All " + std::to_string(agreement.folders.size()) +
      " annotators</h2><p class=\"hint\">Over the " + std::to_string(agreement.names.size()) +
      " responses that every folder has and every file of which could be analysed. The pairs of "
      "folders are in the tables beside the agreement table; the timelines below are A's and "
      "B's.</p>\n<div class=\"tablewrap\"><table id=\"annotator-measures\"><thead><tr><th "
      "scope=\"col\">Measure</th>" +
      pageHeadings(raterCountColumns()) + pageHeadings(raterAbsoluteColumns()) +
      pageHeadings(raterFormColumns()) + "</tr></thead><tbody>\n";
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    const RaterMeasureAgreement& measure = agreement.measures[m];
    // The cells must be joined in the order of the headings above: counts, then absolute, then
    // form columns.
    std::vector<std::string> cells = pageCells(raterCountColumns(), measure);
    for (const auto columns : {raterAbsoluteColumns(), raterFormColumns()}) {
      for (std::string& cell : pageCells(columns, measure)) cells.push_back(std::move(cell));
    }
    appendRow(out, "<th scope=\"row\">" + report::html(kMeasureTable[m].title) + "</th>", cells);
  }
  out +=
      "</tbody></table></div>\n<div class=\"tablewrap\"><table id=\"annotator-tiers\"><thead>"
      "<tr><th scope=\"col\">Tier (pooled)</th>" +
      pageHeadings(raterTallyColumns()) + "</tr></thead><tbody>\n";
  // The list holds pointers into agreement.pooled, so the tallies are not copied.
  for (const auto& [name, tally] : {std::pair{"PAUS", &agreement.pooled.pauses},
                                    std::pair{"DYSF", &agreement.pooled.disfluencies}}) {
    appendRow(out, std::string("<th scope=\"row\">") + name + "</th>",
              pageCells(raterTallyColumns(), *tally));
  }
  out += "</tbody></table></div></section>\n";
  return out;
}

}  // namespace

std::string annotatorPageSection(const AnnotatorAgreement& agreement,
                                 const std::vector<std::size_t>& summaryMeasures, IccForm form,
                                 const AgreementRecord& record) {
  std::string out;
  // The result is meant for agreementPage's extraSections. Only the reading aid at the end is
  // unconditional; this part needs a third folder, and the paper's table at least one chosen
  // measure.
  if (agreement.folders.size() > 2) out += allAnnotatorsTables(agreement);
  if (!summaryMeasures.empty()) {
    // Built from the same arguments as the CSV below, so that the table shown and the one copied
    // hold the same figures. Change both calls together.
    const std::string markdown = summaryTableMarkdown(agreement, summaryMeasures, form, record);
    out += "<section id=\"paper\"><h2>Table for a paper</h2><div class=\"tablewrap\"><table "
           "id=\"summary-table\"><tbody>\n";
    // The CSV rows, minus the caption, as table rows; the Markdown for the copy button.
    const std::string csv = summaryTableCsv(agreement, summaryMeasures, form, record);
    std::size_t at = 0;
    std::size_t line = 0;
    // One heading line plus one per chosen measure: three measures give four lines. The caption
    // after them is not read here, and this count relies on each row being a single line, with no
    // line feed inside a quoted cell.
    const std::size_t lines = summaryMeasures.size() + 1;
    while (at < csv.size() && line < lines) {
      std::size_t end = csv.find('\n', at);
      // A last line without a line feed runs to the end of the text; at then passes the size and
      // the loop ends.
      if (end == std::string::npos) end = csv.size();
      std::string text = csv.substr(at, end - at);
      // Drops the carriage return of a CR LF line end, which would otherwise end up in the last
      // cell.
      if (!text.empty() && text.back() == '\r') text.pop_back();
      at = end + 1;
      out += "<tr>";
      // Cells split on commas outside quotes.
      std::string cell;
      bool quoted = false;
      const char* tag = line == 0 ? "th" : "td";
      // Goes one step past the last character so that the final cell is written too: "a,b" closes
      // a at i = 1 and b at i = 3.
      for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || (text[i] == ',' && !quoted)) {
          // The cell is repaired and escaped only once it is complete, so that validUtf8 sees
          // whole characters rather than single bytes.
          out += std::string("<") + tag + ">" + report::html(report::validUtf8(cell)) + "</" +
                 tag + ">";
          cell.clear();
        } else if (text[i] == '"') {
          // Inside quotes a doubled quote stands for one, and the extra step skips the second. The
          // field "a,""b""" in its quotes becomes a,"b" as one cell, its comma kept.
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
    // The Markdown sits in a hidden element and the button copies its textContent, which gives
    // back the characters as they were before escaping.
    out += "</tbody></table></div><p class=\"hint\" id=\"summary-caption\">" +
           report::html(report::validUtf8(summaryCaption(agreement, record, form))) +
           "</p><p><button type=\"button\" id=\"copy-summary\" onclick=\"navigator.clipboard."
           "writeText(document.getElementById('summary-markdown').textContent)\">Copy the "
           "table as Markdown</button></p><pre id=\"summary-markdown\" hidden>" +
           report::html(report::validUtf8(markdown)) + "</pre></section>\n";
  }
  // Written for any number of folders. The pairing text lets a table win over a suffix, as
  // responsesOf does, which ignores the suffix when table rows are given; with neither it says "by
  // name".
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
