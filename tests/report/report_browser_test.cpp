// SPDX-License-Identifier: MIT
// The report page opened in headless Chromium: its script runs without error, draws one
// timeline per file, keeps labels as text, and sorts the table by number with N/A last.
// Exits with 77 (skipped) where Chromium is missing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "browser_support.h"
#include "test_support.h"

namespace fluency {
namespace {

using testing::elementText;
using testing::intervalTier;
using testing::pointTier;
using testing::TempFolder;

std::string chromium;

std::string quoted(const std::string& text) { return testing::shellQuoted(text); }

/// Runs Chromium headless on url; what it prints on standard output.
std::string browse(const std::string& url, const std::string& action, const TempFolder& scratch) {
  return testing::browseHeadless(chromium, url, action, scratch);
}

std::string attribute(const std::string& dom, const std::string& element, const std::string& name) {
  const std::regex pattern("<" + element + "[^>]*\\s" + name + "=\"([^\"]*)\"");
  std::smatch match;
  if (!std::regex_search(dom, match, pattern)) return "(none)";
  return match[1];
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

/// The files' numbers in the order of the table's rows.
std::vector<int> rowOrder(const std::string& dom) {
  std::vector<int> order;
  const std::regex row("<tr data-n=\"([0-9]+)\"");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), row); it != std::sregex_iterator();
       ++it) {
    order.push_back(std::stoi((*it)[1]));
  }
  return order;
}

/// The order a sort by column (1 to 64) should give, from the table's rows: by number,
/// N/A and nan last, ties in file order.
std::vector<int> expectedOrder(const std::vector<std::vector<std::string>>& rows, int column,
                               bool descending) {
  std::vector<int> order;
  for (std::size_t i = 0; i < rows.size(); ++i) order.push_back(static_cast<int>(i) + 1);
  const auto key = [&](int n) {
    const std::string& text =
        rows[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(column)];
    return text == "N/A" || text == "nan" ? NAN : std::stod(text);
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const double x = key(a);
    const double y = key(b);
    if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
    return descending ? x > y : x < y;
  });
  return order;
}

std::vector<std::vector<std::string>> tableRows(const std::string& table) {
  std::vector<std::vector<std::string>> rows;
  std::size_t start = table.find('\n') + 1;
  while (start < table.size()) {
    const std::size_t end = table.find('\n', start);
    const std::string line = table.substr(start, end - start);
    start = end + 1;
    // The identifier cell is quoted and may hold commas; the values follow its closing """.
    const std::size_t values = line.rfind("\"\"\",") + 4;
    std::vector<std::string> cells = {line.substr(4, values - 4 - 4)};  // the stem
    for (std::size_t at = values;;) {
      const std::size_t comma = line.find(',', at);
      cells.push_back(line.substr(at, comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    rows.push_back(cells);
  }
  return rows;
}

TEST(ReportInBrowser, DrawsEveryTimelineAndSortsTheTable) {
  TempFolder data;
  TempFolder scratch;
  std::vector<testing::Tier> tiers = testing::workedExampleTiers();
  data.write("a.TextGrid", testing::textGrid(tiers));
  testing::replaceTier(
      tiers, pointTier("SYLL", {"0.6", "0.7", "0.75", "0.8", "0.9", "1.0", "1.5", "1.9", "2.25",
                                "2.75", "3.75", "4.25", "4.5", "4.75"}));
  data.write("b.TextGrid", testing::textGrid(tiers));
  data.write("c.TextGrid",
             testing::textGrid(
                 {pointTier("SYLL", {"1.0"}), intervalTier("PAUS", {{"0", "5", "silent"}}),
                  intervalTier("ASUN", {{"0", "5", "e"}}), intervalTier("DYSF", {{"0", "5", ""}}),
                  intervalTier("SENT", {{"0", "5", "S"}})}));
  tiers = testing::workedExampleTiers();
  testing::replaceTier(tiers, intervalTier("DYSF", {{"0", "2.0", "</script><b>x"},
                                                    {"2.0", "5.0", "RP \xE6\xBC\xA2"}}));
  data.write("<&>'\"\xC3\xA9.TextGrid", testing::textGrid(tiers));
  std::filesystem::copy_file(std::filesystem::path(TALVEX_EXAMPLES) / "s01.TextGrid",
                             data.path() / "s01.TextGrid");
  const int files = 5;

  const std::string page = (scratch.path() / "report.html").string();
  const std::string command =
      quoted(TALVEX_CLI) + " --report " + quoted(page) + " " + quoted(data.dir()) + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto rows = tableRows(data.read("measures.csv"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(files));
  const std::string url = "file://" + page;

  // Everything drawn at once.
  const std::string all = browse(url + "#all", "--dump-dom", scratch);
  EXPECT_EQ(attribute(all, "div id=\"status\"", "data-errors"), "");
  EXPECT_EQ(attribute(all, "div id=\"status\"", "data-timelines-drawn"), std::to_string(files));
  EXPECT_EQ(attribute(all, "div id=\"status\"", "data-state"), "ready");
  EXPECT_EQ(count(all, "data-drawn=\"1\""), static_cast<std::size_t>(files));
  EXPECT_EQ(count(all, "<g><g class=\"axis\">"), static_cast<std::size_t>(files));
  // A label is text in the drawing, never markup.
  EXPECT_NE(all.find(">&lt;/script&gt;&lt;b&gt;x</text>"), std::string::npos);
  EXPECT_EQ(all.find("<b>x"), std::string::npos);
  EXPECT_NE(all.find("&lt;&amp;&gt;'\"\xC3\xA9.TextGrid"), std::string::npos);
  EXPECT_NE(all.find("RP \xE6\xBC\xA2"), std::string::npos);

  // Drawn lazily: the files in view, without error.
  const std::string lazy = browse(url, "--dump-dom", scratch);
  EXPECT_EQ(attribute(lazy, "div id=\"status\"", "data-errors"), "");
  EXPECT_NE(attribute(lazy, "div id=\"status\"", "data-timelines-drawn"), "0");

  // Sorted by a column as a click on its title sorts it: by number, N/A and nan last.
  struct SortCase {
    int column;
    bool descending;
  };
  for (const SortCase& c : {SortCase{3, false}, SortCase{3, true}, SortCase{25, false},
                            SortCase{25, true}, SortCase{24, false}}) {
    SCOPED_TRACE(c.column);
    const std::string fragment = "#sort=" + std::to_string(c.column) + (c.descending ? "-" : "");
    const std::string sorted = browse(url + fragment, "--dump-dom", scratch);
    EXPECT_EQ(attribute(sorted, "div id=\"status\"", "data-errors"), "");
    EXPECT_EQ(rowOrder(sorted), expectedOrder(rows, c.column, c.descending));
  }
  // What makes the cases above matter: a text sort would put 12 before 7; c has N/A.
  const auto c = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r[0] == "c"; });
  ASSERT_NE(c, rows.end());
  EXPECT_EQ((*c)[25], "N/A");
  EXPECT_EQ((*c)[24], "N/A");

  // A picture to look at; kept beside the test's build.
  const std::string picture = (std::filesystem::current_path() / "report_browser.png").string();
  browse(url, "--screenshot=" + quoted(picture), scratch);
  const std::string png = TempFolder::readFile(picture);
  EXPECT_TRUE(png.starts_with("\x89PNG")) << picture;
  std::printf("screenshot: %s\n", picture.c_str());
}

/// The report page of talvex-cli over folder, written into scratch as report.html; its URL.
std::string reportOf(const std::string& folder, const TempFolder& scratch, int expectedStatus) {
  const std::string page = (scratch.path() / "report.html").string();
  const std::string command =
      quoted(TALVEX_CLI) + " --report " + quoted(page) + " " + quoted(folder) + " >/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expectedStatus) << command;
  return "file://" + page;
}

TEST(ReportInBrowser, ShowsValuesRoundedWithTheExactValueInTheTitle) {
  TempFolder data;
  TempFolder scratch;
  for (const char* name : {"s02", "s03"}) {
    std::filesystem::copy_file(
        std::filesystem::path(TALVEX_EXAMPLES) / (std::string(name) + ".TextGrid"),
        data.path() / (std::string(name) + ".TextGrid"));
  }
  const std::string dom = browse(reportOf(data.dir(), scratch, 0), "--dump-dom", scratch);
  EXPECT_EQ(attribute(dom, "div id=\"status\"", "data-errors"), "");
  struct Row {
    const char* why;
    std::string cell;
  };
  const std::vector<Row> rows = {
      {"binary noise goes, the stored digits stay in the title",
       "<td class=\"rd\" title=\"49.20599999999999\">49.21</td>"},
      {"a time rounded to four digits", "<td class=\"rd\" title=\"64.407\">64.41</td>"},
      {"noise below the fourth digit", "<td class=\"rd\" title=\"27.856999999999992\">27.86</td>"},
      {"a count stands as it is", "<td>174</td>"},
      {"a real with few digits stands as it is", "<td>75.0</td>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_NE(dom.find(row.cell), std::string::npos) << row.cell;
  }
  // No cell shows the stored noise itself.
  EXPECT_EQ(dom.find(">49.20599999999999<"), std::string::npos);
}

TEST(ReportInBrowser, AStoppedRunListsTheFilesItNeverReached) {
  TempFolder data;
  TempFolder scratch;
  std::vector<testing::Tier> noSent = testing::workedExampleTiers();
  noSent.pop_back();
  const std::vector<std::string> names = {"a.TextGrid", "b.TextGrid", "c <d>.TextGrid",
                                          "e.TextGrid"};
  for (const std::string& name : names) data.write(name, testing::textGrid(noSent));
  const std::string dom = browse(reportOf(data.dir(), scratch, 1), "--dump-dom", scratch);
  EXPECT_EQ(attribute(dom, "div id=\"status\"", "data-errors"), "");
  // The run takes the files in the order the folder lists them and stops at the first.
  std::vector<std::string> listed;
  for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".TextGrid")) listed.push_back(name);
  }
  ASSERT_EQ(listed.size(), names.size());
  EXPECT_NE(dom.find("<b>The run stopped at " + listed[0] + "</b>"), std::string::npos);
  std::string expected = "<ol id=\"unreached\">";
  for (std::size_t i = 1; i < listed.size(); ++i) {
    expected += "<li>" +
                std::regex_replace(std::regex_replace(listed[i], std::regex("<"), "&lt;"),
                                   std::regex(">"), "&gt;") +
                "</li>";
  }
  EXPECT_NE(dom.find(expected + "</ol>"), std::string::npos) << expected;
}

// A page of a corpus-sized run opens, and a file far down is drawn when the reader goes to it
// (the page's start once asked every file's place, laying the page out anew for each).
TEST(ReportInBrowser, DrawsTheLastFileOfALargeRunWhenItIsShown) {
  TempFolder data;
  TempFolder scratch;
  const int files = 2000;
  data.write("f0001.TextGrid", testing::textGrid(testing::workedExampleTiers()));
  for (int i = 2; i <= files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%04d.TextGrid", i);
    std::filesystem::create_hard_link(data.path() / "f0001.TextGrid", data.path() / name);
  }
  const std::string url = reportOf(data.dir(), scratch, 0);
  const std::string last = std::to_string(files);
  const std::string dom = browse(url + "#f" + last, "--dump-dom", scratch);
  EXPECT_EQ(attribute(dom, "div id=\"status\"", "data-errors"), "");
  EXPECT_EQ(attribute(dom, "div id=\"status\"", "data-state"), "ready");
  EXPECT_EQ(attribute(dom, "div class=\"tl\" id=\"tl" + last + "\"", "data-drawn"), "1");
  // Drawn as it comes into view, not all at once.
  EXPECT_LT(std::stoi(attribute(dom, "div id=\"status\"", "data-timelines-drawn")), 20);
}

TEST(ReportInBrowser, KeepsTheFileColumnInPlaceAndCopiesExactValues) {
  TempFolder data;
  TempFolder scratch;
  for (const char* name : {"s02", "s04", "s05"}) {
    std::filesystem::copy_file(
        std::filesystem::path(TALVEX_EXAMPLES) / (std::string(name) + ".TextGrid"),
        data.path() / (std::string(name) + ".TextGrid"));
  }
  const std::string url = reportOf(data.dir(), scratch, 0);
  const auto rows = tableRows(data.read("measures.csv"));
  // A page of the test's own holds the report in a frame and drives it as a user would:
  // scrolls the table sideways, copies cells, hides a group of measures.
  const std::string driver = (scratch.path() / "driver.html").string();
  {
    std::ofstream out(driver);
    out << R"(<!DOCTYPE html><html><body><iframe id="f" src=")" << url
        << R"(" style="width:1400px;height:900px"></iframe><div id="out">waiting</div><script>
var f = document.getElementById('f');
f.addEventListener('load', function () { setTimeout(function () {
  var out = document.getElementById('out');
  try {
    var d = f.contentDocument, w = f.contentWindow, r = {};
    var wrap = d.querySelector('.tablewrap');
    var th = d.querySelector('#measures tbody th'), td = d.querySelector('#measures tbody td');
    var left = function (el) { return el.getBoundingClientRect().left - wrap.getBoundingClientRect().left; };
    var thBefore = left(th), tdBefore = left(td);
    wrap.scrollLeft = 1500;
    r.scrolled = wrap.scrollLeft;
    r.fileColumnMoved = left(th) - thBefore;
    r.cellMoved = tdBefore - left(td);
    var box = th.getBoundingClientRect();
    var hit = d.elementFromPoint(box.left + 4, box.top + box.height / 2);
    r.fileColumnOnTop = !!hit && th.contains(hit);
    var copy = function (from, to) {
      var sel = w.getSelection(), range = d.createRange();
      range.setStart(from, 0);
      range.setEnd(to, to.childNodes.length);
      sel.removeAllRanges();
      sel.addRange(range);
      var data = new w.DataTransfer();
      d.body.dispatchEvent(new w.ClipboardEvent('copy', {clipboardData: data, bubbles: true, cancelable: true}));
      return data.getData('text/plain');
    };
    var rows = d.querySelectorAll('#measures tbody tr[data-n]');
    r.copyInRow = copy(rows[0].cells[1], rows[0].cells[2]);
    r.copyAcrossRows = copy(rows[0].cells[63], rows[1].cells[1]);
    var pauses = d.querySelector('#groups input[data-g="3"]');
    pauses.click();
    r.titlesShown = Array.prototype.filter.call(d.querySelectorAll('#measures thead th'), function (h) { return !h.hidden; }).length;
    r.cellsInRow = d.querySelector('#measures tbody tr[data-n]').cells.length;
    r.csv = w.talvexShownCsv().split('\r\n')[1];
    out.textContent = JSON.stringify(r);
  } catch (e) { out.textContent = 'error: ' + e; }
}, 300); });
</script></body></html>)";
  }
  const std::string dom =
      browse("file://" + driver, "--allow-file-access-from-files --dump-dom", scratch);
  const std::string result = elementText(dom, "out");
  const auto value = [&](const std::string& key) {
    const std::regex pattern("\"" + key + "\":(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}]*)");
    std::smatch match;
    if (!std::regex_search(result, match, pattern)) return std::string("(none)");
    return std::string(match[1]);
  };
  SCOPED_TRACE(result);
  EXPECT_NE(value("scrolled"), "0");
  // Scrolled sideways, the values move and the file column stays, on top of them.
  EXPECT_NE(value("cellMoved"), "0");
  EXPECT_EQ(value("fileColumnMoved"), "0");
  EXPECT_EQ(value("fileColumnOnTop"), "true");
  // A copy gives the exact values of measures.csv, tab-separated, a line per row.
  EXPECT_EQ(value("copyInRow"), "\"" + rows[0][1] + "\\t" + rows[0][2] + "\\n\"");
  // The examples hold no likely slip: the last column, the slip count, is 0.
  EXPECT_EQ(value("copyAcrossRows"), "\"" + rows[0][63] + "\\t" + rows[0][64] + "\\t0\\n" + rows[1][0] +
                                         ".TextGrid\\t" + rows[1][1] + "\\n\"");
  // Without the 30 pause measures: the file column, 34 measures and the slip count, in the page
  // and the CSV.
  EXPECT_EQ(value("titlesShown"), "36");
  EXPECT_EQ(value("cellsInRow"), "36");
  // The file's name as measures.csv writes it: "=""name""" (in JSON, each quote escaped).
  std::string csv = "\\\"=\\\"\\\"" + rows[0][0] + ".TextGrid\\\"\\\"\\\"";
  for (int c = 1; c <= 64; ++c) {
    if ((c >= 11 && c <= 22) || c == 26 || (c >= 28 && c <= 32) || c >= 53) continue;
    csv += "," + rows[0][static_cast<std::size_t>(c)];
  }
  EXPECT_EQ(value("csv"), "\"" + csv + ",0\"");
}

/// Every item drawn on the timelines of the page at url, once the page has drawn them all: a
/// line per item, "its tooltip's first line | the classes of its marks | the rest of its
/// tooltip", the lines of its tooltip joined by " / ".
std::string drawnItems(const std::string& url, const TempFolder& scratch) {
  const std::string driver = (scratch.path() / "items.html").string();
  {
    std::ofstream out(driver);
    out << R"(<!DOCTYPE html><html><body><iframe id="f" src=")" << url
        << R"(#all" style="width:1400px;height:900px"></iframe><pre id="out">waiting</pre><script>
var f = document.getElementById('f');
f.addEventListener('load', function () { setTimeout(function () {
  var out = document.getElementById('out');
  try {
    var d = f.contentDocument, items = {}, order = [];
    var errors = d.getElementById('status').getAttribute('data-errors');
    if (errors) throw new Error(errors);
    Array.prototype.forEach.call(d.querySelectorAll('.tl'), function (host) {
      Array.prototype.forEach.call(host.querySelectorAll('.tl-svg [data-r][data-i]'), function (el) {
        var tip = host.timeline.describe(+el.getAttribute('data-r'), +el.getAttribute('data-i')).split('\n');
        if (!(tip[0] in items)) { items[tip[0]] = {cls: [], rest: tip.slice(1).join(' / ')}; order.push(tip[0]); }
        items[tip[0]].cls.push(el.getAttribute('class'));
      });
    });
    out.textContent = order.map(function (k) { return k + ' | ' + items[k].cls.join(' + ') + ' | ' + items[k].rest; }).join('\n');
  } catch (e) { out.textContent = 'error: ' + e; }
}, 300); });
</script></body></html>)";
  }
  const std::string dom =
      browse("file://" + driver, "--allow-file-access-from-files --dump-dom", scratch);
  const std::size_t start = dom.find("<pre id=\"out\">");
  const std::size_t end = dom.find("</pre>", start);
  if (start == std::string::npos || end == std::string::npos) return "(no list)";
  std::string text = dom.substr(start + 14, end - start - 14);
  text = std::regex_replace(text, std::regex("&lt;"), "<");
  text = std::regex_replace(text, std::regex("&gt;"), ">");
  return std::regex_replace(text, std::regex("&amp;"), "&");
}

TEST(ReportInBrowser, DrawsEachItemAsWhatTheAnalysisCountedItAs) {
  // One file with an item of every kind the timelines tell apart: each pause category in each
  // placement, a label with two words, one with none, a pause that sticks out of an AS-unit,
  // each DYSF code, a label with two codes and one with none, AS-units with flag Y and N and a
  // label that makes none, a sentence and a label that is none, and a syllable of each kind.
  TempFolder data;
  TempFolder scratch;
  data.write("items.TextGrid",
             testing::textGrid(
                 {pointTier("SYLL", {"0.75", "1.2", "3.6", "4.2", "6.7"}),
                  intervalTier("PAUS", {{"0", "0.5", "silent"},
                                        {"0.5", "2.0", "sounding"},
                                        {"2.0", "2.5", "fp"},
                                        {"2.5", "3.0", "sounding"},
                                        {"3.0", "3.5", "silent"},
                                        {"3.5", "4.0", "dm"},
                                        {"4.0", "4.5", "silent"},
                                        {"4.5", "5.0", "noise"},
                                        {"5.0", "5.5", "fp"},
                                        {"5.5", "5.98", "sounding"},
                                        {"5.98", "6.5", "dm"},
                                        {"6.5", "7.0", "fp"},
                                        {"7.0", "7.5", "silent dm"},
                                        {"7.5", "8.0", "sounding"}}),
                  intervalTier("ASUN", {{"0", "0.5", ""},
                                        {"0.5", "3.0", "e-2"},
                                        {"3.0", "4.5", "e"},
                                        {"4.5", "6.0", "x-1"},
                                        {"6.0", "8.0", "e+"}}),
                  intervalTier("DYSF", {{"0", "1.0", ""},
                                        {"1.0", "1.5", "RP"},
                                        {"1.5", "2.0", "SC"},
                                        {"2.0", "3.0", "RF"},
                                        {"3.0", "3.5", ""},
                                        {"3.5", "3.8", "ST"},
                                        {"3.8", "4.5", "RPST"},
                                        {"4.5", "5.0", "xx"},
                                        {"5.0", "8.0", ""}}),
                  intervalTier("SENT", {{"0", "3.0", "S"}, {"3.0", "8.0", "x"}})}));
  const std::string items = drawnItems(reportOf(data.dir(), scratch, 0), scratch);
  SCOPED_TRACE(items);
  const std::string dash = "\xE2\x80\x93";  // between an interval's times
  struct Drawn {
    const char* why;
    std::string item;  // the tooltip's first line
    std::string classes;
    std::string said;  // the rest of the tooltip
  };
  const std::string within = "within a clause AS-unit (cin)";
  const std::vector<Drawn> expected = {
      {"a spoken syllable", "SYLL point at 0.75 s", "y-sp",
       "spoken: inside a sounding stretch, counted as a syllable"},
      {"a spoken syllable in a disfluency", "SYLL point at 1.2 s", "y-spd",
       "spoken: inside a sounding stretch, counted as a syllable / inside a disfluency: not an "
       "effective syllable"},
      {"an unspoken syllable in a DM stretch and a disfluency", "SYLL point at 3.6 s", "y-und",
       "not spoken: outside every sounding stretch, not counted as a syllable / inside a "
       "disfluency: not an effective syllable / inside a filled pause or DM stretch"},
      {"a syllable in a silent pause", "SYLL point at 4.2 s", "y-out",
       "not spoken: outside every sounding stretch, not counted as a syllable / inside a "
       "disfluency: not an effective syllable / likely slip: outside every sounding, "
       "filled-pause and DM stretch"},
      {"an unspoken syllable in a filled pause", "SYLL point at 6.7 s", "y-un",
       "not spoken: outside every sounding stretch, not counted as a syllable / inside a filled "
       "pause or DM stretch"},
      {"a silent pause outside every AS-unit", "PAUS 0" + dash + "0.5 s (0.5 s)",
       "k-silent-out", "label: \"silent\" / counted as silent pause, between AS-units (out)"},
      {"a sounding stretch", "PAUS 0.5" + dash + "2 s (1.5 s)", "k-sounding",
       "label: \"sounding\" / counted as sounding stretch"},
      {"a filled pause in a clause AS-unit", "PAUS 2" + dash + "2.5 s (0.5 s)", "k-fp-cin",
       "label: \"fp\" / counted as filled pause, " + within},
      {"a silent pause in an AS-unit with flag N", "PAUS 3" + dash + "3.5 s (0.5 s)",
       "k-silent-in", "label: \"silent\" / counted as silent pause, within an AS-unit (in)"},
      {"a DM stretch in an AS-unit with flag N", "PAUS 3.5" + dash + "4 s (0.5 s)", "k-dm-in",
       "label: \"dm\" / counted as DM stretch, within an AS-unit (in)"},
      {"a label with no category word", "PAUS 4.5" + dash + "5 s (0.5 s)", "k-unknown slip",
       "label: \"noise\" / likely slip: none of sounding, silent, fp, dm: not counted"},
      {"a filled pause in a label that makes no AS-unit", "PAUS 5" + dash + "5.5 s (0.5 s)",
       "k-fp-out", "label: \"fp\" / counted as filled pause, between AS-units (out)"},
      {"a DM stretch sticking out of an AS-unit", "PAUS 5.98" + dash + "6.5 s (0.52 s)",
       "k-dm-out slip",
       "label: \"dm\" / counted as DM stretch, between AS-units (out) / likely slip: sticks out "
       "of an AS-unit by less than 50 ms"},
      {"two category words: two marks, one above the other", "PAUS 7" + dash + "7.5 s (0.5 s)",
       "k-silent-cin + k-dm-cin",
       "label: \"silent dm\" / counted as silent pause, " + within + " / counted as DM stretch, " +
           within},
      {"an AS-unit with flag Y", "ASUN 0.5" + dash + "3 s (2.5 s)", "k-cunit",
       "label: \"e-2\" / AS-unit, clause flag Y (label longer than one character)"},
      {"an AS-unit with flag N", "ASUN 3" + dash + "4.5 s (1.5 s)", "k-unit",
       "label: \"e\" / AS-unit, clause flag N"},
      {"a label that makes no AS-unit", "ASUN 4.5" + dash + "6 s (1.5 s)", "k-notunit slip",
       "label: \"x-1\" / likely slip: does not begin with e or E: not an AS-unit"},
      {"a repeat", "DYSF 1" + dash + "1.5 s (0.5 s)", "k-RP",
       "label: \"RP\" / counted as RP (repeat)"},
      {"a self-correction", "DYSF 1.5" + dash + "2 s (0.5 s)", "k-SC",
       "label: \"SC\" / counted as SC (self-correction)"},
      {"a reformulation", "DYSF 2" + dash + "3 s (1 s)", "k-RF",
       "label: \"RF\" / counted as RF (reformulation)"},
      {"a stutter", "DYSF 3.5" + dash + "3.8 s (0.3 s)", "k-ST",
       "label: \"ST\" / counted as ST (stutter)"},
      {"two codes: two marks", "DYSF 3.8" + dash + "4.5 s (0.7 s)", "k-RP + k-ST",
       "label: \"RPST\" / counted as RP (repeat), ST (stutter)"},
      {"a label with no code", "DYSF 4.5" + dash + "5 s (0.5 s)", "k-unknown slip",
       "label: \"xx\" / likely slip: none of SC, RP, RF, ST: not counted"},
      {"a sentence", "SENT 0" + dash + "3 s (3 s)", "k-sent",
       "label: \"S\" / counted as a sentence"},
      {"a label that is no sentence", "SENT 3" + dash + "8 s (5 s)", "k-sent0",
       "label: \"x\" / not counted (the label is not S or s)"},
  };
  for (const Drawn& drawn : expected) {
    SCOPED_TRACE(drawn.why);
    const std::string line = drawn.item + " | " + drawn.classes + " | " + drawn.said;
    EXPECT_NE(("\n" + items + "\n").find("\n" + line + "\n"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace fluency

int main(int argc, char** argv) {
  fluency::chromium = fluency::testing::findChromium();
  if (fluency::chromium.empty()) {
    std::printf(
        "SKIP: Chromium not found (Debian package chromium); the report page is not "
        "opened in a browser\n");
    return 77;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
