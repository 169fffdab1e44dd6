// SPDX-License-Identifier: MIT
// The agreement page opened in headless Chromium: its scripts run without error, draw both
// timelines of every pair with each disagreement shaded on both, and plot the measure chosen.
// Exits with 77 (skipped) where Chromium is missing. Screenshots of the plot and of a pair
// go to the test's scratch folder (printed), for looking at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "browser_support.h"
#include "test_support.h"

namespace fluency {
namespace {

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
