// SPDX-License-Identifier: MIT
#include "report/file_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"
#include "batch/batch_run.h"
#include "batch/folder_check.h"
#include "test_support.h"

namespace fluency::report {
namespace {

using testing::intervalTier;
using testing::Item;
using testing::measureInfo;
using testing::pointTier;
using testing::replaceTier;
using testing::Tier;
using testing::workedExampleTiers;

/// The bit of a disfluency code in the reader's record of a DYSF item.
std::uint8_t codeBit(DisfluencyCode code) {
  // The enumerator's value is the bit's position, so a label that holds two codes sets two bits in
  // one number. Comparing with == asks for this code alone, while masking with & asks whether it
  // is among the codes.
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(code));
}

/// The report's view of a file made of these tiers, through the same steps as a run.
FileReport describe(const std::vector<Tier>& tiers) {
  // Filled on the way: the reader records the items and computeMeasures the details. Both have to
  // come from the same tiers as the contents and measures passed with them to describeFile.
  TierItems items;
  MeasureDetails details;
  const Result<TierContents> contents = readTierText(testing::textGrid(tiers), "t.TextGrid", &items);
  if (!contents) {
    // The ASSERT macros need a function that returns void, so a failure is recorded here and an
    // empty report returned. The calling test goes on running with that empty report.
    ADD_FAILURE() << diagnosticLine(contents.failure());
    return {};
  }
  const Result<Measures> measures = computeMeasures(*contents, &details);
  if (!measures) {
    ADD_FAILURE() << diagnosticLine(measures.failure());
    return {};
  }
  return describeFile({"t.TextGrid", items, *contents, details, *measures});
}

/// One counted PAUS entry as "category placement", e.g. "silent out".
std::string countedText(const PauseItem& pause) {
  // Both tables are indexed by the enumerator's value, so their order must follow the declarations
  // of PauseCategory and Placement. Reordering either enum would make the texts wrong without a
  // compile error.
  static const char* const kCategory[] = {"sounding", "silent", "fp", "dm"};
  static const char* const kPlacement[] = {"cin", "in", "out"};
  std::string text;
  // A label with two category words has two entries, joined as in "silent cin + dm cin". A label
  // that counts as nothing has none and gives an empty text.
  for (const CountedPause& c : pause.counted) {
    if (!text.empty()) text += " + ";
    text += kCategory[static_cast<int>(c.category)];
    // A sounding stretch is written without its placement, so the tests that use this text do not
    // check the placement of sounding entries.
    if (c.category != PauseCategory::sounding) {
      text += ' ';
      text += kPlacement[static_cast<int>(c.placement)];
    }
  }
  return text;
}

TEST(FileReport, WorkedExamplePausesSyllablesAndNoSlips) {
  const FileReport file = describe(workedExampleTiers());
  EXPECT_EQ(file.name, "t.TextGrid");
  std::string values;
  for (const std::string& v : file.values) values += (values.empty() ? "" : ",") + v;
  EXPECT_EQ(values, testing::kWorkedExampleValues);

  struct PauseRow {
    double start, end;
    const char* label;
    const char* counted;
  };
  // The placement follows the AS-unit around the pause. 2.0-2.5 lies in the clause unit e-2 and is
  // cin, and 3.5-4.0 lies in the plain unit e and is in. 3.0-3.5 crosses the unit boundary at
  // 3.25, lies whole in neither unit and is therefore out.
  const std::vector<PauseRow> pauses = {
      {0.0, 0.5, "silent", "silent out"}, {0.5, 2.0, "sounding", "sounding"},
      {2.0, 2.5, "fp", "fp cin"},         {2.5, 3.0, "sounding", "sounding"},
      {3.0, 3.5, "silent", "silent out"}, {3.5, 4.0, "dm", "dm in"},
      {4.0, 5.0, "sounding", "sounding"},
  };
  // Fatal on purpose: the loop below indexes file.pauses by the length of the expected list and
  // would read past its end if the report held fewer.
  ASSERT_EQ(file.pauses.size(), pauses.size());
  for (std::size_t i = 0; i < pauses.size(); ++i) {
    SCOPED_TRACE(i);
    // Exact comparison of doubles is sound here, because the expected times are multiples of 0.25
    // and have exact binary forms.
    EXPECT_EQ(file.pauses[i].start, pauses[i].start);
    EXPECT_EQ(file.pauses[i].end, pauses[i].end);
    EXPECT_EQ(file.pauses[i].label, pauses[i].label);
    EXPECT_EQ(countedText(file.pauses[i]), pauses[i].counted);
  }
  // No item of the worked example is marked as a likely slip.
  EXPECT_TRUE(file.marks.empty());

  struct SyllableRow {
    double time;
    bool spoken, disfluent, inPause;
  };
  // Points in a sounding stretch are spoken; 2.25 falls in the fp stretch and 3.75 in the dm
  // stretch, so these two are inPause instead. Seven are spoken and four disfluent.
  const std::vector<SyllableRow> syllables = {
      {0.75, true, false, false}, {1.0, true, true, false},   {1.5, true, true, false},
      {2.25, false, false, true}, {2.75, true, false, false}, {3.75, false, false, true},
      {4.25, true, true, false},  {4.5, true, true, false},   {4.75, true, false, false},
  };
  ASSERT_EQ(file.syllables.size(), syllables.size());
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    SCOPED_TRACE(syllables[i].time);
    EXPECT_EQ(file.syllables[i].time, syllables[i].time);
    EXPECT_EQ(file.syllables[i].spoken, syllables[i].spoken);
    EXPECT_EQ(file.syllables[i].disfluent, syllables[i].disfluent);
    EXPECT_EQ(file.syllables[i].inPause, syllables[i].inPause);
  }

  ASSERT_EQ(file.units.size(), 4u);
  EXPECT_FALSE(file.units[0].asUnit);                          // the empty label
  EXPECT_TRUE(file.units[1].asUnit && file.units[1].isClauseUnit);   // e-2
  EXPECT_TRUE(file.units[2].asUnit && !file.units[2].isClauseUnit);  // e
  EXPECT_TRUE(file.units[3].asUnit && file.units[3].isClauseUnit);   // e+
  ASSERT_EQ(file.disfluencies.size(), 5u);
  // Equality, not a mask, so a stray second code on the same label would fail too.
  EXPECT_EQ(file.disfluencies[1].codes, codeBit(DisfluencyCode::RP));
  EXPECT_EQ(file.disfluencies[3].codes, codeBit(DisfluencyCode::SC));
  EXPECT_EQ(file.disfluencies[0].codes, 0);
  ASSERT_EQ(file.sentences.size(), 2u);
  EXPECT_TRUE(file.sentences[0].counted && file.sentences[1].counted);

  // The silent pause 3.0-3.5 sticks out of each unit beside 3.25 by 0.25 s: no slip.
  EXPECT_TRUE(file.slips.empty());
}

/// A random file of the five tiers, labels drawn from the words the reader tests for, their
/// near misses and empty labels.
std::string randomGrid(std::mt19937& random) {
  // The list must not be empty, as the index is taken modulo its size. A label listed twice is
  // drawn twice as often: "sounding" fills 2 of the 13 places in the PAUS list.
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  // Gives n + 1 rising times that begin with "0", enough to bound n intervals.
  const auto times = [&](std::size_t n) {
    std::vector<std::string> t = {"0"};
    double at = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      // The remainder is 0 to 19, so a step is 0.05 to 1.00 s and never zero; no interval comes
      // out empty or reversed.
      at += 0.05 * static_cast<double>(1 + random() % 20);
      t.push_back(std::to_string(at));
    }
    return t;
  };
  const auto tier = [&](const char* name, const std::vector<std::string>& labels) {
    // One to twelve intervals. Each tier draws its own times, so boundaries rarely line up across
    // tiers and pauses come to straddle units.
    const std::vector<std::string> t = times(1 + random() % 12);
    std::vector<testing::Item> items;
    // Neighbours share the same time string, so the intervals of a tier meet without gap or
    // overlap.
    for (std::size_t i = 0; i + 1 < t.size(); ++i) items.push_back({t[i], t[i + 1], pick(labels)});
    return testing::intervalTier(name, items);
  };
  // Zero to fourteen points, so a SYLL tier without points is among the cases.
  std::vector<std::string> syllables = times(random() % 15);
  // Drops the leading "0", which serves as the first boundary of an interval tier but is not a
  // drawn syllable.
  syllables.erase(syllables.begin());
  // The tiers stand in a braced list, which C++ evaluates from left to right. The order of the
  // random draws is therefore fixed, and a seed gives the same files on each run.
  return testing::textGrid({
      testing::pointTier("SYLL", syllables),
      tier("PAUS", {"sounding", "sounding", "silent", "fp", "dm", "silent dm", "noise", "", "Silent",
                    "soundingfp", "souding", " silent", "Fp dm"}),
      tier("ASUN", {"e", "e-2", "E+1", "e+-", "-", "x3", "", "e12", "e\xd9\xa3", "\xc3\xa9-", "e+2 ",
                    "e2"}),
      tier("DYSF", {"", "SC", "RP", "RPST", "RF", "ST", "x", "RPRP", "rp", " SC", "SX"}),
      tier("SENT", {"", "S", "s", "S2", " S", "a\"S\"", "x", "S "}),
  });
}

/// The row's value of a measure: its field in the row text (whose name cell holds no comma).
std::string field(const std::string& row, Measure which) {
  std::size_t start = 0;
  // Skips as many commas as the measure's number, so number 1 is the first value after the name:
  // in "n,7,12" number 2 gives "12". The row must hold at least that many commas, since a failed
  // find would start again from the front.
  for (std::size_t i = 0; i < measureInfo(which).number; ++i) start = row.find(',', start) + 1;
  // For the last field no comma is found and the length becomes huge; substr then stops at the end
  // of the row.
  return row.substr(start, row.find(',', start) - start);
}

TEST(FileReport, TheCheckFindsTheSlipsThatTheReportShows) {
  testing::TempFolder folder;
  std::vector<std::string> names;
  for (const char* name : {"s01", "s02", "s03", "s04", "s05"}) {
    names.push_back(std::string(TALVEX_EXAMPLES) + "/" + name + ".TextGrid");
  }
  // A fixed seed, so a failing file comes back under the same name on the next run.
  std::mt19937 random(11);
  for (int i = 0; i < 200; ++i) {
    // Built by appending: GCC 12 warns wrongly on the one-expression form.
    std::string name = std::to_string(i);
    name.insert(0, 1, 'r');
    name += ".TextGrid";
    folder.write(name, randomGrid(random));
    names.push_back(folder.dir() + name);
  }
  std::size_t slips = 0;
  for (const std::string& path : names) {
    SCOPED_TRACE(path);
    const FileResult result = analyseDataFile(path, "t.TextGrid", true);
    const FileCheck check = checkDataFile(path, "t.TextGrid");
    // Both paths must refuse a file or both accept it. Comparing slips alone would miss a file
    // that only one of them rejects.
    ASSERT_EQ(check.failure.has_value(), !result);
    if (!result) continue;
    const FileReport file = describeFile(*result->analysis);
    EXPECT_EQ(check.slips, file.slips);
    slips += check.slips.size();
  }
  // Keeps the comparison from passing on nothing but empty lists.
  EXPECT_GT(slips, 200u);
}

TEST(FileReport, ShowsExactlyWhatTheRowCounts) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* name : {"s01", "s02", "s03", "s04", "s05"}) {
    files.emplace_back(std::string(name) + ".TextGrid",
                       testing::TempFolder::readFile(std::string(TALVEX_EXAMPLES) + "/" + name +
                                                     ".TextGrid"));
  }
  // A SENT label a"S" (written "a""S""" in the file) is counted: its text line holds "S".
  std::string quoted = files[0].second;
  const std::size_t sentence = quoted.rfind("text = \"S\" ");
  // Without this stop, replace would throw on the position npos.
  ASSERT_NE(sentence, std::string::npos);
  // The search text has eleven characters and ten are replaced, so the space after the closing
  // quote stays in the line. Inside a TextGrid label a quote is written twice.
  quoted.replace(sentence, 10, "text = \"a\"\"S\"\"\"");
  files.emplace_back("quoted.TextGrid", quoted);
  std::mt19937 random(5);
  // The random files can share one name because each is written and analysed before the next
  // overwrites it.
  for (int i = 0; i < 300; ++i) files.emplace_back("r.TextGrid", randomGrid(random));

  testing::TempFolder folder;
  int analysed = 0;
  for (const auto& [name, bytes] : files) {
    // The random text is kept nowhere after the test, so the trace carries its first 4000 bytes
    // into a failure message.
    SCOPED_TRACE(name + "\n" + bytes.substr(0, 4000));
    folder.write(name, bytes);
    const FileResult result = analyseDataFile(folder.dir() + name, name, true);
    if (!result) continue;
    ++analysed;
    const FileReport file = describeFile(*result->analysis);
    // Compares as text, so a count must stand in the row as a plain integer: "3" passes, "3.0"
    // does not.
    const auto expect = [&](Measure which, std::size_t shown) {
      EXPECT_EQ(field(result->row, which), std::to_string(shown)) << measureInfo(which).name;
    };
    const auto countOf = [](const auto& list, auto shown) {
      return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), shown));
    };

    expect(Measure::SENT_count, countOf(file.sentences, [](auto& s) { return s.counted; }));
    expect(Measure::ASunit_count, countOf(file.units, [](auto& u) { return u.asUnit; }));
    expect(Measure::clause_ASunit_count,
           countOf(file.units, [](auto& u) { return u.isClauseUnit; }));
    const std::pair<Measure, DisfluencyCode> codes[] = {{Measure::SC_count, DisfluencyCode::SC},
                                                        {Measure::RP_count, DisfluencyCode::RP},
                                                        {Measure::RF_count, DisfluencyCode::RF},
                                                        {Measure::ST_count, DisfluencyCode::ST}};
    for (const auto& [which, code] : codes) {
      // The init-capture makes an ordinary variable, as some compilers refuse to capture a
      // structured binding by name. An item adds at most one per code: RPRP is one RP, while RPST
      // is one RP and one ST.
      expect(which, countOf(file.disfluencies,
                            [code = code](auto& d) { return (d.codes & codeBit(code)) != 0; }));
    }
    const std::size_t spoken = countOf(file.syllables, [](auto& y) { return y.spoken; });
    const std::size_t disfluent = countOf(file.syllables, [](auto& y) { return y.disfluent; });
    expect(Measure::moras, spoken);
    // Subtracted as signed numbers, because a disfluent syllable need not be spoken and the
    // difference can fall below zero. With 2 spoken and 5 disfluent the row should hold -3, where
    // unsigned arithmetic would wrap.
    EXPECT_EQ(field(result->row, Measure::effective_mora_count),
              std::to_string(static_cast<long long>(spoken) - static_cast<long long>(disfluent)));

    // Pause entries by category and placement, as the report draws them.
    const auto pauses = [&](PauseCategory category, std::initializer_list<Placement> where) {
      std::size_t n = 0;
      // Counts entries, not intervals: "silent dm" adds one to silent and one to dm.
      for (const PauseItem& pause : file.pauses) {
        for (const CountedPause& counted : pause.counted) {
          n += counted.category == category &&
               std::find(where.begin(), where.end(), counted.placement) != where.end();
        }
      }
      return n;
    };
    using C = PauseCategory;
    // The placements as the page shows them.
    constexpr Placement cin = Placement::withinClauseUnit;
    constexpr Placement in = Placement::withinUnit;
    constexpr Placement out = Placement::betweenUnits;
    expect(Measure::sounding_count, pauses(C::sounding, {cin, in, out}));
    expect(Measure::unfilled_pause_count, pauses(C::silent, {cin, in, out}));
    expect(Measure::filled_pause_count, pauses(C::fp, {cin, in, out}));
    expect(Measure::dm_count, pauses(C::dm, {cin, in, out}));
    // A clause AS-unit is an AS-unit too, so "within AS" takes cin and in together. Within and
    // between add up to the total above, and "within cAS" is a part of within.
    expect(Measure::unfilled_pause_count_within_AS, pauses(C::silent, {cin, in}));
    expect(Measure::unfilled_pause_count_between_AS, pauses(C::silent, {out}));
    expect(Measure::unfilled_pause_count_within_cAS, pauses(C::silent, {cin}));
    expect(Measure::filled_pause_count_within_AS, pauses(C::fp, {cin, in}));
    expect(Measure::filled_pause_count_between_AS, pauses(C::fp, {out}));
    expect(Measure::filled_pause_count_within_cAS, pauses(C::fp, {cin}));
    expect(Measure::dm_count_within_AS, pauses(C::dm, {cin, in}));
    expect(Measure::dm_count_between_AS, pauses(C::dm, {out}));
    expect(Measure::dm_count_within_cAS, pauses(C::dm, {cin}));
  }
  // Files that the analysis refuses are skipped above, so this makes sure that about half of the
  // 306 or more were really compared.
  EXPECT_GT(analysed, 150);
}

/// The worked example with one tier replaced.
std::vector<Tier> workedWith(Tier tier) {
  std::vector<Tier> tiers = workedExampleTiers();
  replaceTier(tiers, std::move(tier));
  return tiers;
}

TEST(FileReport, StraddlingPauseIsMarkedAndLabelsWithTwoWordsCountTwice) {
  // The unit boundary moves to 3.48, so the pause 3.0-3.5 sticks out of the e-2 unit by only 0.02
  // s. That is under the 50 ms that make a likely slip; in the unchanged example it sticks out by
  // 0.25 s.
  const FileReport straddle = describe(workedWith(intervalTier(
      "ASUN",
      {{"0", "0.5", ""}, {"0.5", "3.48", "e-2"}, {"3.48", "4.0", "e"}, {"4.0", "5.0", "e+"}})));
  ASSERT_EQ(straddle.pauses.size(), 7u);
  // The pause at 3.0-3.5 s is marked; the one at 0-0.5 s lies between units, far from any.
  EXPECT_EQ(straddle.marks,
            std::vector<SlipMark>({{AnnotationTier::PAUS, 4, SlipKind::pauseStraddlesUnit}}));

  const FileReport twoWords = describe(workedWith(intervalTier("PAUS", {{"0", "0.5", "Silent"},
                                                                        {"0.5", "2.0", "sounding"},
                                                                        {"2.0", "2.5", "silent dm"},
                                                                        {"2.5", "3.0", "sounding"},
                                                                        {"3.0", "3.5", ""},
                                                                        {"3.5", "4.0", "noise"},
                                                                        {"4.0", "5.0", "sounding"}})));
  EXPECT_EQ(countedText(twoWords.pauses[2]), "silent cin + dm cin");
  // The category words are matched in lower case, so "Silent" counts as nothing, just like the
  // empty label at index 4.
  EXPECT_EQ(countedText(twoWords.pauses[0]), "");
  EXPECT_EQ(countedText(twoWords.pauses[4]), "");
}

TEST(FileReport, IntervalsWithTheSameTimesKeepTheirOwnEntries) {
  // Two PAUS intervals over the same stretch: each takes the entry of its own word.
  const FileReport file = describe(workedWith(intervalTier("PAUS", {{"0", "0.5", "silent"},
                                                                    {"0.5", "2.0", "sounding"},
                                                                    {"2.0", "2.5", "dm"},
                                                                    {"2.0", "2.5", "fp"},
                                                                    {"2.5", "5.0", "sounding"}})));
  ASSERT_EQ(file.pauses.size(), 5u);
  // A lookup by times alone would give both intervals the same entry.
  EXPECT_EQ(countedText(file.pauses[2]), "dm cin");
  EXPECT_EQ(countedText(file.pauses[3]), "fp cin");
}

TEST(FileReport, FileNamesThatAreNoUtf8AreMadeValid) {
  // The steps of describe are repeated here because that helper fixes the file name, which is what
  // this test varies.
  TierItems items;
  MeasureDetails details;
  const auto contents = readTierText(testing::textGrid(workedExampleTiers()), "t", &items);
  ASSERT_TRUE(contents);
  const auto measures = computeMeasures(*contents, &details);
  ASSERT_TRUE(measures);
  // The literal is split because a hex escape takes in all hex digits that follow, and "b" is one.
  // The byte FF never occurs in UTF-8, and C3 opens a two-byte character that the dot does not
  // complete.
  const std::string name =
      "a\xFF"
      "b\xC3.TextGrid";
  const FileReport file = describeFile({name, items, *contents, details, *measures});
  EXPECT_EQ(file.name,
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD.TextGrid");
}

TEST(FileReport, LabelsOverTwoHundredBytesAreCutForThePage) {
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string r = "\xEF\xBF\xBD";
  const std::string e3 = "\xE6\xBC\xA2";  // a character of three bytes
  // Three fewer than the 160 bytes of the cut: 0x80 can only continue a character, and a UTF-8
  // character has at most three such bytes.
  std::string replaced157;                // 157 invalid bytes, each replaced
  for (int i = 0; i < 157; ++i) replaced157 += r;
  struct Row {
    const char* why;
    std::string label;
    std::string shown;
  };
  // A label is cut only above 200 bytes, and then to at most 160. After 159 bytes the three-byte
  // character would fill bytes 160 to 162 and is dropped; after 157 it ends at 160 and stays. The
  // length in brackets is that of the original label, so 300 invalid bytes are reported as 300
  // although their replacements take more.
  const std::vector<Row> rows = {
      {"200 bytes stay whole", std::string(200, 'a'), std::string(200, 'a')},
      {"invalid bytes are replaced, within the limit", "a\xFF", "a" + r},
      {"201 bytes: the first 160 and the length", std::string(201, 'b'),
       std::string(160, 'b') + ellipsis + " (201 bytes in all)"},
      {"a character across byte 160 is left out whole",
       std::string(159, 'c') + e3 + std::string(60, 'c'),
       std::string(159, 'c') + ellipsis + " (222 bytes in all)"},
      {"a character that ends at byte 160 is kept",
       std::string(157, 'd') + e3 + std::string(60, 'd'),
       std::string(157, 'd') + e3 + ellipsis + " (220 bytes in all)"},
      {"invalid bytes at the cut", std::string(300, '\x80'),
       replaced157 + ellipsis + " (300 bytes in all)"},
      {"100,000 bytes", "e+2" + std::string(99997, 'x'),
       "e+2" + std::string(157, 'x') + ellipsis + " (100000 bytes in all)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(pageLabel(row.label), row.shown);
  }
}

}  // namespace
}  // namespace fluency::report
