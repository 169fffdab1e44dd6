// SPDX-License-Identifier: MIT
// The agreement page opened in headless Chromium: its scripts run without error, draw both
// timelines of every pair with each disagreement shaded on both, and plot the measure chosen.
// Exits with 77 (skipped) where Chromium is missing. Screenshots of the plot and of a pair
// go to the test's scratch folder (printed), for looking at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "browser_support.h"
#include "test_support.h"

namespace fluency {
namespace {

using testing::elementText;
using testing::TempFolder;

std::string chromium;

std::string quoted(const std::string& text) { return testing::shellQuoted(text); }

/// Chromium headless over url with a window of the given height; what it printed on standard
/// output.
std::string browse(const std::string& url, const std::string& action, const TempFolder& scratch,
                   int height = 2000) {
  return testing::browseHeadless(chromium, url, action, scratch, height);
}

std::size_t matches(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

/// The agreement page of the worked example (examples/agreement), written into scratch.
std::string examplePage(const TempFolder& scratch) {
  const std::string page = (scratch.path() / "agreement.html").string();
  const std::string examples = std::string(TALVEX_EXAMPLES) + "/agreement/";
  const testing::CommandResult run = testing::runCommand(
      quoted(TALVEX_CLI) + " --agreement " + quoted((scratch.path() / "agreement.csv").string()) +
      " --report " + quoted(page) + " " + quoted(examples + "A") + " " + quoted(examples + "B"));
  EXPECT_EQ(run.status, 0) << run.output;
  return "file://" + page;
}

TEST(AgreementInBrowser, ShadesEveryDisagreementOnBothTimelines) {
  TempFolder scratch;
  const std::string url = examplePage(scratch);
  const std::string dom = browse(url + "#all", "--dump-dom", scratch);
  EXPECT_NE(dom.find("data-errors=\"\""), std::string::npos);
  EXPECT_NE(dom.find("data-agreement=\"ready\""), std::string::npos);
  EXPECT_NE(dom.find("<body id=\"top\" data-timelines-drawn=\"6\""), std::string::npos);
  // r01 differs in 10 places, r02 in 6, r03 in none: each shaded on A's and on B's timeline.
  EXPECT_NE(dom.find("r01.TextGrid: 10 disagreements"), std::string::npos);
  EXPECT_NE(dom.find("r02.TextGrid: 6 disagreements"), std::string::npos);
  EXPECT_NE(dom.find("r03.TextGrid: 0 disagreements"), std::string::npos);
  EXPECT_EQ(matches(dom, "<rect class=\"disagree\" x=\"-?[0-9]"), 2u * (10 + 6));
  // The tables: 64 measures, three pairs and the pooled row.
  EXPECT_EQ(matches(dom, "<option value=\"[0-9]+\">"), 64u);
  EXPECT_NE(dom.find("<td class=\"v\" title=\"0.998898695259801\">0.9989</td>"), std::string::npos);
  EXPECT_NE(dom.find("<th scope=\"row\">all pairs</th>"), std::string::npos);

  // Measure 12 (silent pause time): a point per pair, the mean difference and two limits.
  const std::string plotted = browse(url + "#ba=12", "--dump-dom", scratch);
  EXPECT_EQ(matches(plotted, "<circle class=\"pt\" cx=\"[0-9]"), 3u);
  EXPECT_EQ(matches(plotted, "<line class=\"limit\""), 2u);
  EXPECT_EQ(matches(plotted, "<line class=\"mean\""), 1u);
  EXPECT_NE(plotted.find("upper limit 0.4102"), std::string::npos);
  // Measure 59 has no disagreement at all: its points lie on the line of 0.
  const std::string flat = browse(url + "#ba=59", "--dump-dom", scratch);
  EXPECT_EQ(matches(flat, "<circle class=\"pt\" cx=\"[0-9]"), 3u);
  EXPECT_NE(flat.find("data-errors=\"\""), std::string::npos);

  const std::string plot = (scratch.path() / "bland-altman.png").string();
  browse(url + "#ba=12", "--screenshot=" + quoted(plot), scratch, 1000);
  const std::string pair = (scratch.path() / "pairs.png").string();
  browse(url + "#all", "--screenshot=" + quoted(pair), scratch, 4200);
  EXPECT_TRUE(std::filesystem::file_size(plot) > 1000 && std::filesystem::file_size(pair) > 1000);
  std::printf("screenshots: %s %s\n", plot.c_str(), pair.c_str());
}

// 154 pairs, one of them left out: the tier table draws the rows in view, each linking to its
// own pair's section (a file left out still takes a number among the sections), and sorts,
// filters and copies over all rows.
TEST(AgreementInBrowser, TierTableLinksEachRowToItsPairAndSortsFiltersAndCopiesAllRows) {
  TempFolder data;
  TempFolder scratch;
  const std::filesystem::path examples = std::filesystem::path(TALVEX_EXAMPLES) / "agreement";
  for (const char* side : {"A", "B"}) {
    const std::filesystem::path folder = data.path() / side;
    std::filesystem::create_directories(folder);
    for (const char* name : {"r01", "r02", "r03"}) {
      std::filesystem::copy_file(examples / side / (std::string(name) + ".TextGrid"),
                                 folder / (std::string(name) + ".TextGrid"));
    }
    for (int i = 1; i <= 150; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "p%03d.TextGrid", i);
      std::filesystem::create_hard_link(folder / "r01.TextGrid", folder / name);
    }
  }
  // First by name, and left out: B's copy is no TextGrid.
  std::filesystem::copy_file(examples / "A" / "r02.TextGrid", data.path() / "A" / "a00.TextGrid");
  data.write("B/a00.TextGrid", "not a TextGrid\n");
  const std::string page = (scratch.path() / "agreement.html").string();
  const testing::CommandResult run = testing::runCommand(
      quoted(TALVEX_CLI) + " --agreement " + quoted((scratch.path() / "agreement.csv").string()) +
      " --report " + quoted(page) + " " + quoted((data.path() / "A").string()) + " " +
      quoted((data.path() / "B").string()));
  ASSERT_EQ(run.status, 1) << run.output;  // a file left out
  // A page of the test's own holds the page in a frame and drives it as a reader would.
  const std::string driver = (scratch.path() / "driver.html").string();
  {
    std::ofstream out(driver);
    out << R"(<!DOCTYPE html><html><body><iframe id="f" src="file://)" << page
        << R"(" style="width:1400px;height:900px"></iframe><div id="out">waiting</div><script>
var f = document.getElementById('f'), out = document.getElementById('out'), r = {};
function later(step) { setTimeout(function () { try { step(); } catch (e) { out.textContent = 'error: ' + e; } }, 300); }

f.addEventListener('load', function () { later(function () {
  var d = f.contentDocument, w = f.contentWindow;
  var rows = function () { return d.querySelectorAll('#tier-table tbody tr[data-n]'); };
  var names = function () { return Array.prototype.map.call(rows(), function (tr) { return tr.cells[0].textContent; }); };
  // Each drawn row's link leads to the section of the pair of its name.
  var wrongLinks = function () {
    return Array.prototype.filter.call(rows(), function (tr) {
      var a = tr.cells[0].querySelector('a'), section = a && d.getElementById(a.getAttribute('href').slice(1));
      return !section || section.querySelector('h2').textContent.indexOf(tr.cells[0].textContent + ':') !== 0;
    }).length;
  };
  r.drawn = rows().length;
  r.first = names()[0];
  r.wrongAtTop = wrongLinks();
  r.leftOut = d.getElementById('left-out').textContent.indexOf('a00.TextGrid') === 0;
  var wrap = d.querySelector('#tier-table').parentNode;
  // Headless Chromium dumping the page draws no frames, and so sends no scroll: it is sent here.
  wrap.scrollTop = wrap.scrollHeight;
  wrap.dispatchEvent(new w.Event('scroll'));
  later(function () {
    var shown = names();
    r.last = shown[shown.length - 1];
    r.wrongAtEnd = wrongLinks();
    r.pooledLast = d.querySelector('#tier-table tfoot th').textContent;
    wrap.scrollTop = 0;
    var heads = d.querySelectorAll('#tier-table thead th');
    heads[0].click();
    heads[0].click();
    r.firstDescending = names()[0];
    heads[1].click();
    var matched = Array.prototype.map.call(rows(), function (tr) { return +tr.cells[1].title; });
    r.ascending = matched.every(function (v, i) { return i === 0 || matched[i - 1] <= v; });
    var filter = d.getElementById('tier-filter');
    filter.value = 'r0';
    filter.dispatchEvent(new w.Event('input'));
    r.filtered = names().join(' ');
    r.filteredCount = d.getElementById('tier-shown').textContent;
    var cells = rows()[1].cells, sel = w.getSelection(), range = d.createRange();
    range.setStart(cells[4], 0);
    range.setEnd(cells[5], cells[5].childNodes.length);
    sel.removeAllRanges();
    sel.addRange(range);
    var data = new w.DataTransfer();
    d.body.dispatchEvent(new w.ClipboardEvent('copy', {clipboardData: data, bubbles: true, cancelable: true}));
    r.copied = data.getData('text/plain');
    r.shownCells = cells[4].textContent + ' ' + cells[5].textContent;
    r.errors = d.getElementById('status').getAttribute('data-errors');
    out.textContent = JSON.stringify(r);
  });
}); });
</script></body></html>)";
  }
  const std::string dom =
      browse("file://" + driver, "--allow-file-access-from-files --dump-dom", scratch);
  const std::string result = elementText(dom, "out");
  SCOPED_TRACE(result);
  const auto value = [&](const std::string& key) {
    const std::regex pattern("\"" + key + "\":(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}]*)");
    std::smatch match;
    if (!std::regex_search(result, match, pattern)) return std::string("(none)");
    return std::string(match[1]);
  };
  EXPECT_EQ(value("errors"), "\"\"");
  EXPECT_EQ(value("leftOut"), "true");
  // Not all 153 rows are drawn at once, but every one drawn links to its own pair.
  EXPECT_LT(std::stoi(value("drawn")), 153);
  EXPECT_EQ(value("first"), "\"p001.TextGrid\"");
  EXPECT_EQ(value("wrongAtTop"), "0");
  EXPECT_EQ(value("last"), "\"r03.TextGrid\"");
  EXPECT_EQ(value("wrongAtEnd"), "0");
  EXPECT_EQ(value("pooledLast"), "\"all pairs\"");
  EXPECT_EQ(value("firstDescending"), "\"r03.TextGrid\"");
  EXPECT_EQ(value("ascending"), "true");
  // Still sorted by SYLL matched: r03 15, r01 19, r02 27.
  EXPECT_EQ(value("filtered"), "\"r03.TextGrid r01.TextGrid r02.TextGrid\"");
  EXPECT_EQ(value("filteredCount"), "\"3 of 153 files\"");
  // r01's SYLL F1 and mean absolute offset: rounded on the page, exact in a copy (as in the
  // tier table's CSV).
  EXPECT_EQ(value("shownCells"), "\"0.9048 0.001579\"");
  const std::string tiers = TempFolder::readFile(scratch.path() / "agreement-tiers.csv");
  const std::string copied = value("copied");
  ASSERT_GT(copied.size(), 4u);
  const std::string exact = copied.substr(1, copied.size() - 4);  // without the quotes and \n
  const std::size_t tab = exact.find("\\t");
  ASSERT_NE(tab, std::string::npos);
  const std::size_t line = tiers.find("\"=\"\"r01\"\"\",");
  ASSERT_NE(line, std::string::npos);
  const std::string row = tiers.substr(line, tiers.find('\n', line) - line);
  EXPECT_NE(row.find("," + exact.substr(0, tab) + "," + exact.substr(tab + 2) + ","),
            std::string::npos)
      << row;
}

}  // namespace
}  // namespace fluency

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  fluency::chromium = fluency::testing::findChromium();
  if (fluency::chromium.empty()) {
    std::printf("Chromium not found: the agreement page is not tried in a browser\n");
    return 77;
  }
  return RUN_ALL_TESTS();
}
