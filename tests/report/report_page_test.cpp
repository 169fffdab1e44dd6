// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/measure_table.h"
#include "batch/batch_run.h"
#include "report/page_assets.h"
#include "report/page_scheme.h"
#include "report/page_text.h"
#include "report/run_report.h"
#include "test_support.h"

namespace fluency::report {
namespace {

using testing::RecordingLog;
using testing::TempFolder;

// The expected values in the tests below include the surrounding double quotes, since
// appendJsonString writes them itself. It appends to its argument, so starting from an empty
// string leaves only the literal.
std::string json(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

// The rows fix one replacement character per bad byte, not one per bad sequence. The surrogate ED
// A0 80 gives three and the cut-off E6 BC gives two, although E6 BC is a correct start of a
// three-byte character.
TEST(PageText, InvalidUtf8BecomesReplacementCharacters) {
  struct Row {
    std::string in;
    std::string out;
  };
  // The UTF-8 form of U+FFFD.
  const std::string r = "\xEF\xBF\xBD";
  // The literal "a\xFF" "b" is in two pieces because a hex escape takes in every hex digit after
  // it, and b is one. The second row holds characters of two, three and four bytes, which must
  // pass unchanged.
  const std::vector<Row> rows = {
      {"plain", "plain"},
      {"\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80", "\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC3", r},                          // cut short
      {"\xC0\xAF", r + r},                  // overlong
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"\xE6\xBC", r + r},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(validUtf8(row.in), row.out);
  }
}

TEST(PageText, HtmlAndJsonEscapes) {
  struct Row {
    std::string in;
    std::string html;
    std::string json;
  };
  const std::vector<Row> rows = {
      {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&#39;", R"("a\u003cb\u003e\u0026\"'")"},
      {"</script><!--", "&lt;/script&gt;&lt;!--", R"("\u003c/script\u003e\u003c!--")"},
      {"back\\slash", "back\\slash", R"("back\\slash")"},
      {std::string("nul\0tab\tline\n", 13), "nul\xEF\xBF\xBDtab\tline\n",
       R"("nul\u0000tab\u0009line\u000a")"},
      {"\xE2\x80\xA8", "\xE2\x80\xA8", R"("\u2028")"},
      {"\xFF", "\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
      {"\xC3\xA9", "\xC3\xA9", "\"\xC3\xA9\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(html(row.in), row.html);
    EXPECT_EQ(json(row.in), row.json);
  }
  EXPECT_EQ(number(0.5), "0.5");
  EXPECT_EQ(number(3.25), "3.25");
  EXPECT_EQ(number(2e-05), "2e-05");
  // 1.0 / 0.0 is infinity, which JSON has no way to write, so it comes out as 0.
  EXPECT_EQ(number(1.0 / 0.0), "0");
}

// Each bad file is run twice, without a report and with one. The page must name the file and its
// diagnostic, and attaching the report must not change a byte of the log.
TEST(RunReport, KeepsTheFailedFileWithItsDiagnostic) {
  struct Row {
    const char* why;
    std::string bytes;
    std::string diagnostic;
  };
  std::vector<testing::Tier> noSent = testing::workedExampleTiers();
  // Dropping the last tier gives the missing SENT diagnostic, so this relies on
  // workedExampleTiers() putting SENT last.
  noSent.pop_back();
  std::vector<testing::Tier> noUnit = testing::workedExampleTiers();
  // The tier is still there, but its single interval from 0 to 5 is labelled x, which does not
  // count as a unit.
  testing::replaceTier(noUnit, testing::intervalTier("ASUN", {{"0", "5", "x"}}));
  const std::vector<Row> rows = {
      {"a missing tier", testing::textGrid(noSent), " SENT tier not found"},
      {"no AS-unit", testing::textGrid(noUnit), " No AS-UNIT found."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    // The & in the name has to reach the page as &amp;, which the search for the stop message
    // checks.
    folder.write("b & x.TextGrid", row.bytes);
    RecordingLog plain;
    runFolder(folder.dir(), plain);
    RecordingLog log;
    RunReport report(folder.dir());
    EXPECT_EQ(runFolder(folder.dir(), log, &report), RunOutcome::FileFailed);
    // finish() takes the outcome of the run and comes before page() in every test here.
    report.finish(RunOutcome::FileFailed);
    EXPECT_EQ(log.text(), plain.text());
    const std::string page = report.page();
    // No file analysed; the one that failed named with its line in the log.
    EXPECT_NE(page.find("data-files=\"0\""), std::string::npos);
    EXPECT_NE(page.find("The run stopped at b &amp; x.TextGrid</b>, which could not be "
                        "analysed: <code>" +
                        row.diagnostic + "</code>"),
              std::string::npos);
  }
}

// Each row fills a folder, runs it and looks for the message that fits the outcome. The list of
// unreached files is then read back from the page and checked against both the folder and the log.
TEST(RunReport, SaysWhatStoppedTheRunAndListsTheFilesItNeverReached) {
  std::vector<testing::Tier> noSent = testing::workedExampleTiers();
  noSent.pop_back();
  const std::string good = testing::textGrid(testing::workedExampleTiers());
  const std::string bad = testing::textGrid(noSent);
  struct Row {
    const char* why;
    std::vector<std::pair<std::string, std::string>> files;  // none: no folder at all
    std::vector<std::string> inPage;
    // Files in the folder less the one that failed: four bad files stop at the first, which leaves
    // 3.
    std::size_t notReached;
  };
  const std::vector<Row> rows = {
      // Every file fails: the run stops at the first listed, whichever it is.
      {"a stop with three files left",
       {{"a.TextGrid", bad}, {"b & c.TextGrid", bad}, {"d.TextGrid", bad}, {"e.TextGrid", bad}},
       {"<div class=\"notice\" id=\"stopped\"><p><b>The run stopped at ",
        "</b>, which could not be analysed: <code> SENT tier not found</code>",
        "The table holds the 0 files analysed before it. The run never reached these 3 files",
        "<ol id=\"unreached\"><li>"},
       3},
      {"a stop at the only file", {{"a.TextGrid", bad}}, {"No file came after it."}, 0},
      {"every file analysed", {{"a.TextGrid", good}}, {"Every data file was analysed."}, 0},
      {"no data file",
       {{"notes.txt", "x"}},
       {"<div class=\"notice\" id=\"nodata\"><p><b>No data file found.</b>", "data-files=\"0\""},
       0},
      {"no folder",
       {},
       {"<div class=\"notice\" id=\"unusable\"><p><b>The folder could not be used</b>: "
        "<code>The data folder ",
        " does not exist</code></p>\n<p>No file was analysed, so this page holds no table.",
        "data-files=\"0\""},
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    for (const auto& [name, bytes] : row.files) folder.write(name, bytes);
    // The missing subfolder is never created, so the row without files runs on a path that does
    // not exist, while the TempFolder itself does.
    const std::string dir = row.files.empty() ? folder.dir() + "missing/" : folder.dir();
    RecordingLog target;
    RunReport report(dir);
    report.finish(runFolder(dir, target, &report, 1));
    const std::string page = report.page();
    for (const std::string& text : row.inPage) {
      EXPECT_NE(page.find(text), std::string::npos) << text;
    }
    // The files never reached: each a file of the folder, once, without a progress line.
    std::vector<std::string> listed;
    // A page without the list leaves listed empty, which passes only where notReached is 0.
    const std::string::size_type list = page.find("<ol id=\"unreached\">");
    if (list != std::string::npos) {
      const std::string::size_type end = page.find("</ol>", list);
      ASSERT_NE(end, std::string::npos);
      // After the last item, find() gives either an <li> beyond the list or npos. Both are past
      // end, so the loop stops.
      for (std::string::size_type at = page.find("<li>", list); at < end;
           at = page.find("<li>", at)) {
        // Steps over the four characters of <li>, so at marks the start of the name and the next
        // search can't find the same tag again.
        at += 4;
        listed.push_back(page.substr(at, page.find("</li>", at) - at));
      }
    }
    ASSERT_EQ(listed.size(), row.notReached);
    std::vector<std::string> unlisted;
    for (const auto& [name, bytes] : row.files) {
      std::string escaped;
      // The names taken from the page are still escaped, so the folder's names are escaped before
      // the two are compared.
      appendHtml(escaped, name);
      if (std::find(listed.begin(), listed.end(), escaped) == listed.end()) {
        unlisted.push_back(escaped);
      } else {
        // The log holds the raw name. The line end in the search text keeps a name from matching a
        // longer one that starts the same way.
        EXPECT_EQ(target.text().find("Working on " + name + "\n"), std::string::npos) << name;
      }
    }
    // Proves that the listed names are distinct files of the folder. With four files and three
    // listed, 1 + 3 = 4. If one name were listed twice, two files would be unlisted and the sum
    // would be 2 + 3 = 5. A name from outside the folder would raise it too.
    EXPECT_EQ(unlisted.size() + listed.size(), row.files.size());
    // The run stopped exactly when a file failed, which the log shows.
    const bool failed = target.text().find(" SENT tier not found\n") != std::string::npos;
    // Compared as two booleans, so a notice without a failure is caught as well as a failure
    // without a notice.
    EXPECT_EQ(page.find("id=\"stopped\"") != std::string::npos, failed);
  }
}

// The files may be analysed on several threads, but neither the log nor the page may show it: both
// must be byte for byte the same with one worker and with eight.
TEST(RunReport, TheSamePageOnOneThreadAndOnMany) {
  std::vector<std::string> examples;
  for (const char* name : {"s01", "s02", "s03", "s04", "s05"}) {
    examples.push_back(
        TempFolder::readFile(std::string(TALVEX_EXAMPLES) + "/" + name + ".TextGrid"));
  }
  std::vector<testing::Tier> noSent = testing::workedExampleTiers();
  noSent.pop_back();
  // A run over 25 files, then the same files with one in the middle that fails.
  TempFolder folder;
  for (int i = 0; i < 25; ++i) {
    std::string name = "r";  // built piece by piece: GCC 12 warns wrongly on "r" + ...
    name += std::to_string(i);
    name += ".TextGrid";
    // The five examples repeat through the 25 files, so r12 holds the third of them, s03, as 12 %
    // 5 is 2.
    folder.write(name, examples[static_cast<std::size_t>(i) % 5]);
  }
  // The order matters. The failing round overwrites r12.TextGrid in the folder both rounds share,
  // so the good round has to come first.
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "a file fails" : "every file analysed");
    if (failing) folder.write("r12.TextGrid", testing::textGrid(noSent));
    // Index 0 is the run with one worker, index 1 the run with eight.
    std::string pages[2];
    std::string logs[2];
    const unsigned workers[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
      RecordingLog log;
      RunReport report(folder.dir());
      report.finish(runFolder(folder.dir(), log, &report, workers[k]));
      pages[k] = report.page();
      logs[k] = log.text();
    }
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_EQ(pages[1], pages[0]);
    EXPECT_EQ(pages[0].find("The run stopped at r12.TextGrid") != std::string::npos, failing);
  }
}

#ifndef _WIN32
// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa". It stands inside the #ifndef with the one test that uses it.
std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Windows allows none of < > " in a file name.
TEST(RunReport, LabelsAndNamesCannotBreakOutOfThePage) {
  TempFolder folder;
  std::vector<testing::Tier> tiers = testing::workedExampleTiers();
  // The label tries to close the script element, and it also holds text that looks escaped
  // already. That &amp; must become &amp;amp; in HTML, or the reader would see a bare & instead of
  // the label as written.
  testing::replaceTier(tiers, testing::intervalTier("DYSF", {{"0", "1.0", "</script><b>x&amp;"},
                                                             {"1.0", "1.5", "RP \xC3\xA9"},
                                                             {"1.5", "5.0", ""}}));
  // The file name attacks the HTML side in the same way, with a comment opener, a tag, an entity
  // and a quote.
  folder.write("<!--<i>y&amp;\".TextGrid", testing::textGrid(tiers));
  folder.write("s01.TextGrid", testing::textGrid(testing::workedExampleTiers()));
  RecordingLog log;
  RunReport report(folder.dir());
  ASSERT_EQ(runFolder(folder.dir(), log, &report), RunOutcome::AllAnalysed);
  report.finish(RunOutcome::AllAnalysed);
  const std::string page = report.page();
  // The rows, one data element per file, the annotation scheme and the page's own script; no
  // other closer.
  EXPECT_EQ(count(page, "</script>"), 5u);
  EXPECT_EQ(count(page, "<script"), 5u);
  EXPECT_EQ(count(page, "<b>x"), 0u);
  EXPECT_EQ(count(page, "<i>y"), 0u);
  EXPECT_NE(page.find("&lt;!--&lt;i&gt;y&amp;amp;&quot;.TextGrid"), std::string::npos);
  // The same label as JSON data: only the & is escaped, and the amp; after it stays plain text.
  EXPECT_NE(page.find(R"("\u003c/script\u003e\u003cb\u003ex\u0026amp;")"), std::string::npos);
  EXPECT_NE(page.find("RP \xC3\xA9"), std::string::npos);
  // The slip list names the label without a code.
  EXPECT_NE(page.find("s &quot;&lt;/script&gt;&lt;b&gt;x&amp;amp;&quot;: none of SC, RP, RF, ST"),
            std::string::npos);
  // Every measure title heads a column.
  EXPECT_NE(page.find("<th scope=\"col\">64. DM time</th>"), std::string::npos);
}
#endif

TEST(RunReport, TheTimelineDataCutsLongLabels) {
  // Labels over 200 bytes: in the page's data by their first 160 bytes and their length, so
  // that a label of 100 MB does not make a page of 100 MB; the others whole.
  const std::string rp = "RP" + std::string(299, 'y');
  const std::string sent(1000, 'x');
  std::vector<testing::Tier> tiers = testing::workedExampleTiers();
  testing::replaceTier(tiers, testing::intervalTier("DYSF", {{"0", "1.0", ""},
                                                             {"1.0", "1.5", rp},
                                                             {"1.5", "4.25", ""},
                                                             {"4.25", "4.5", "SC"},
                                                             {"4.5", "5.0", ""}}));
  testing::replaceTier(tiers,
                       testing::intervalTier("SENT", {{"0", "3.25", "S"}, {"3.25", "5.0", sent}}));
  TempFolder folder;
  folder.write("s01.TextGrid", testing::textGrid(tiers));
  RecordingLog log;
  RunReport report(folder.dir());
  report.finish(runFolder(folder.dir(), log, &report));
  const std::string page = report.page();
  // The UTF-8 form of the ellipsis, U+2026.
  const std::string cut = "\xE2\x80\xA6";
  // The cut keeps 160 bytes: RP and 158 y for the first label, 160 x for the second. The search
  // takes the whole list as one string, so it fixes the order of the entries as well as their
  // text.
  const std::string labels =
      "\"L\":[\"silent\",\"sounding\",\"fp\",\"dm\",\"e-2\",\"e\",\"e+\",\"RP" +
      std::string(158, 'y') + cut + " (301 bytes in all)\",\"SC\",\"S\",\"" +
      std::string(160, 'x') + cut + " (1000 bytes in all)\"]";
  EXPECT_NE(page.find(labels), std::string::npos);
  // The slip list quotes 200 bytes of a label, as the check does.
  EXPECT_EQ(page.find(std::string(201, 'x')), std::string::npos);
  // A quote of 200 bytes holds RP and 198 y, so a run of 199 y would mean that more was written.
  EXPECT_EQ(page.find(std::string(199, 'y')), std::string::npos);
}

TEST(PageScheme, PutsEveryColumnInOneGroupAndEveryPauseEntryInAFieldOfItsOwn) {
  const std::string scheme = schemeJson();
  // Safe inside a script element.
  EXPECT_EQ(scheme.find('<'), std::string::npos);
  // Each column after the file's (the measures, then the slip count) is in exactly one group:
  // none is lost or shown twice when the groups are switched.
  std::vector<int> groupsOf(kMeasureCount + 2, 0);
  const std::regex cols("\"cols\":\\[([0-9,]*)\\]");
  for (auto it = std::sregex_iterator(scheme.begin(), scheme.end(), cols);
       it != std::sregex_iterator(); ++it) {
    const std::string list = (*it)[1];
    for (std::size_t at = 0; at < list.size();) {
      // The last number has no comma after it, so min() turns npos into the end of the list. For
      // "1,12" the steps read 1, then 12, and at becomes 5, which ends the loop. An empty list
      // never gets as far as stoul.
      const std::size_t comma = std::min(list.find(',', at), list.size());
      const std::size_t column = std::stoul(list.substr(at, comma - at));
      // Has to stop the test, since the next line uses the number as an index.
      ASSERT_LT(column, groupsOf.size());
      ++groupsOf[column];
      at = comma + 1;
    }
  }
  for (std::size_t column = 1; column <= kMeasureCount + 1; ++column) {
    EXPECT_EQ(groupsOf[column], 1) << "column " << column;
  }
  // The file's own column belongs to no group.
  EXPECT_EQ(groupsOf[0], 0);
  // A pause item's code: every category and placement can be read back from its own field.
  for (const PauseCategoryInfo& category : kPauseCategoryTable) {
    for (const PlacementInfo& placement : kPlacementTable) {
      SCOPED_TRACE(std::string(category.word) + " " + std::string(placement.key));
      const long long field = itemCode::pauseField(category.category, placement.placement);
      // Each category has kFieldBits bits of its own, and shifting by its index brings them down
      // to the bottom. They hold the placement's index plus one, so the placement with index 0 is
      // stored as 1 and differs from an empty field.
      EXPECT_EQ(field >> (itemCode::kFieldBits * schemeIndex(category.category)),
                static_cast<long long>(schemeIndex(placement.placement)) + 1);
    }
  }
  // The likely slips come as data of their own, under a key that no tier's items take.
  EXPECT_NE(scheme.find("\"slipMarks\":\"" + std::string(kSlipMarksKey) + "\""), std::string::npos);
  for (const TierInfo& tier : kTierTable) EXPECT_NE(tier.key, kSlipMarksKey);
}

// Text may arrive in several pieces, so the callbacks join everything into one string, and only
// the joined result is compared.
TEST(PageAssets, FrameWalkPassesTextSlotsAndNotes) {
  struct Row {
    const char* why;
    std::string_view frame;
    std::string walked;  // text as it stands, a slot as [name]
  };
  // In the note row, the line end straight after the first note goes with it. The second note is
  // followed by a letter, which stays.
  const std::vector<Row> rows = {
      {"plain text", "<p>a</p>\n", "<p>a</p>\n"},
      {"slots", "<b>{{x}}</b>{{y}}", "<b>[x]</b>[y]"},
      {"a note and its line end go", "{{! note }}\n<p>{{! inline }}a</p>", "<p>a</p>"},
      {"an unclosed brace pair is text", "a {{b", "a {{b"},
      {"an empty frame", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::string walked;
    walkFrame(
        row.frame, [&](std::string_view text) { walked += text; },
        [&](std::string_view name) {
          walked += '[';
          walked += name;
          walked += ']';
        });
    EXPECT_EQ(walked, row.walked);
  }
}

TEST(PageAssets, TheFrameHoldsTheRunsSlotsAndTheFilesStayInTheirElements) {
  std::vector<std::string> slots;
  std::string text;
  walkFrame(
      pageFrame(), [&](std::string_view piece) { text += piece; },
      [&](std::string_view name) { slots.emplace_back(name); });
  // In the order the frame has them, with folder twice because a slot is reported each time it
  // occurs. Adding, moving or removing a slot in the frame means changing this list.
  const std::vector<std::string> expected = {
      "folder",       "style",      "files",          "folder",   "summary",       "notice",
      "slips",        "skipped",    "titles",         "rows",     "pausePatterns", "pauseLegend",
      "unitInitials", "codeLegend", "sentenceLabels", "sections", "scheme",        "script"};
  EXPECT_EQ(slots, expected);
  // The legend's pieces and the style sheet's classes come from the scheme's tables: each
  // slot of theirs is filled, and the style sheet keeps no slot.
  for (const char* slot :
       {"pausePatterns", "pauseLegend", "unitInitials", "codeLegend", "sentenceLabels"}) {
    EXPECT_FALSE(schemeSlot(slot).empty()) << slot;
  }
  std::vector<std::string> styleSlots;
  // pageStyleSheet() still has its slots, while pageStyle(), checked below, is the sheet with them
  // filled.
  walkFrame(
      pageStyleSheet(), [](std::string_view) {},
      [&](std::string_view name) { styleSlots.emplace_back(name); });
  EXPECT_EQ(styleSlots,
            std::vector<std::string>({"unplacedClasses", "placedClasses", "codeClasses"}));
  for (const std::string& slot : styleSlots) EXPECT_FALSE(schemeSlot(slot).empty()) << slot;
  EXPECT_EQ(pageStyle().find("{{"), std::string_view::npos);
  // Every disfluency code in the table needs a fill rule of its own in the style sheet.
  for (const DisfluencyCodeInfo& code : kDisfluencyCodeTable) {
    EXPECT_NE(pageStyle().find(".k-" + std::string(code.text) + "{fill:"), std::string_view::npos);
  }
  EXPECT_TRUE(text.starts_with("<!DOCTYPE html>\n")) << text.substr(0, 40);
  // The style and the script go inside their elements as they stand.
  EXPECT_EQ(pageStyle().find("</"), std::string_view::npos);
  // Inside a script element, HTML treats both </script and <!-- specially, even within a string or
  // a comment of the script.
  EXPECT_EQ(pageScript().find("</script"), std::string_view::npos);
  EXPECT_EQ(pageScript().find("<!--"), std::string_view::npos);
  EXPECT_NE(pageScript().find("'use strict'"), std::string_view::npos);
  EXPECT_NE(pageStyle().find(".k-sounding{fill:"), std::string_view::npos);
}

// A failed write returns false and leaves the report usable: the second write of the same report
// succeeds. No run takes place, so this also shows that finish() alone is enough for a complete
// page.
TEST(RunReport, WriteReportsAPlaceThatCannotBeWritten) {
  TempFolder folder;
  RunReport report(folder.dir());
  report.finish(RunOutcome::NoDataFile);
  // write() does not create the folder that is missing from the path.
  EXPECT_FALSE(report.write(folder.dir() + "missing/report.html"));
  EXPECT_TRUE(report.write(folder.dir() + "report.html"));
  EXPECT_EQ(folder.read("report.html"), report.page());
  // Every slot of the frame has been replaced, even though no file was analysed.
  EXPECT_EQ(report.page().find("{{"), std::string::npos);
}

}  // namespace
}  // namespace fluency::report
