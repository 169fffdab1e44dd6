// SPDX-License-Identifier: MIT
#include "batch/folder_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/file_damage.h"
#include "batch/batch_run.h"
#include "test_support.h"

namespace fluency {
namespace {

using testing::intervalTier;
using testing::pointTier;
using testing::replaceTier;
using testing::TempFolder;
using testing::Tier;
using testing::workedExampleTiers;

// Tests the folder check at three levels: the note damageNotes gives for one file's bytes and
// failure, the findings checkFolderFindings gathers over a temporary folder, and the names
// skippedNames reports. Many inputs start from a worked example written out as TextGrid text, then
// given another tier, cut after a line or encoded differently. The folder test writes fine and
// planted files side by side and compares file and kind as a multiset, so a surplus finding fails
// it too. That one-thread result then serves as the reference for a run on three threads.
std::string worked() { return testing::textGrid(workedExampleTiers()); }

// Each call builds the tiers afresh, so a tier swapped in for one planted file leaves the text of
// the others as it was.
std::string workedWith(Tier tier) {
  std::vector<Tier> tiers = workedExampleTiers();
  replaceTier(tiers, std::move(tier));
  return testing::textGrid(tiers);
}

/// The worked example cut short after its first lines.
std::string cutAfter(std::size_t lines) {
  const std::string text = worked();
  std::size_t end = 0;
  // Each pass moves end just past the next line feed, so the cut text keeps its last line's end:
  // two passes over "a\nb\nc\n" take end from 0 to 2 to 4 and leave "a\nb\n". The count must not
  // exceed the line feeds in the text, because npos + 1 wraps to 0 and the search would start
  // again at the top.
  for (std::size_t i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

TEST(DamageNotes, SayWhatAFailedFileIs) {
  // Most rows share this failure, which has neither file nor line, so what tells their notes apart
  // has to come from the bytes.
  const Diagnostic notFound{{}, 0, "SYLL tier not found"};
  struct Row {
    const char* why;
    std::string bytes;
    Diagnostic failure;
    std::string note;  // the note's beginning; empty: no note
  };
  const std::vector<Row> rows = {
      {"empty", "", notFound, "the file is empty (0 bytes)"},
      {"blank lines only", "\n \r\n\t\n", notFound, "the file holds only white space"},
      {"WAV audio", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), notFound,
       "the file is WAV audio, not a TextGrid"},
      {"FLAC audio", "fLaC\0\0\0\x22", notFound, "the file is FLAC audio"},
      {"a comma-separated table", "Subj,1. total response time\n\"=\"\"s01\"\"\",5.0\n", notFound,
       "the file is a table"},
      {"a tab-separated table", "a\tb\n1\t2\n", notFound, "the file is a table"},
      {"other text", "notes on s01\nthe speaker coughs\n", notFound,
       "the file is text but not a TextGrid"},
      {"another Praat object",
       "File type = \"ooTextFile\"\nObject class = \"PitchTier\"\n\nxmin = 0\n", notFound,
       "the file is a Praat PitchTier object, not a TextGrid"},
      {"Praat's binary form", std::string("ooBinaryFile\x08TextGrid\0\x01", 23), notFound,
       "saved in Praat's binary form"},
      {"Praat's chronological form",
       "\"Praat chronological TextGrid text file\"\n0 5   ! Time domain.\n5   ! Number of "
       "tiers.\n\"IntervalTier\" \"SYLL\" 0 5\n",
       notFound, "saved in Praat's chronological form; open it in Praat and save it with"},
      {"cut short inside PAUS",
       cutAfter(60),
       {{}, 0, "ASUN tier not found"},
       "the file ends inside the tier \"PAUS\" (line 44), after line 60, with 3 of its 7 "
       "intervals: it was cut short"},
      {"cut short at a tier's name",
       cutAfter(44),
       {{}, 0, "ASUN tier not found"},
       "the file ends inside the tier \"PAUS\" (line 44), after line 44"},
      {"cut short between tiers",
       cutAfter(75),
       {{}, 0, "ASUN tier not found"},
       "the file ends after the tier \"PAUS\" (line 44), at line 75, with 2 of the 5 tiers it "
       "declares"},
      {"the reader says it is cut short",
       cutAfter(142),
       {"t.TextGrid", 139,
        "the interval of the SENT tier that starts here is cut short by the "
        "end of the file"},
       ""},
      {"a whole TextGrid without a tier", worked(), {{}, 0, "DYSF tier not found"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::vector<std::string> notes = damageNotes(row.bytes, row.failure);
    // Rows without a note are those whose failure already tells of the cut, or whose text is
    // whole.
    if (row.note.empty()) {
      EXPECT_TRUE(notes.empty()) << (notes.empty() ? "" : notes[0]);
      continue;
    }
    // Ends the test on a wrong count, since the checks below read notes[0].
    ASSERT_EQ(notes.size(), 1u);
    // Only the beginning is compared, so a row may leave out the note's tail. A note shorter than
    // the row's text still fails, because substr stops at its end.
    EXPECT_EQ(notes[0].substr(0, row.note.size()), row.note) << notes[0];
    EXPECT_EQ(notes[0].find('\n'), std::string::npos);
  }
}

/// Every finding of a folder as "file: kind", each once.
std::multiset<std::string> kindsOf(const FolderFindings& found) {
  // A multiset keeps repeats: a kind reported twice for one file does not equal a planted list
  // that has it once.
  std::multiset<std::string> kinds;
  for (const Finding& f : found.findings) kinds.insert(f.file + ": " + f.kind);
  return kinds;
}

TEST(FolderCheck, APlantedCorpusIsFoundInFullAndTheFineFilesHaveNoFinding) {
  TempFolder data;
  // Fine files: the worked example in other dresses, and the examples.
  std::vector<Tier> sixth = workedExampleTiers();
  // A tier beyond the worked example's five must not give a finding, and neither must the reversed
  // tier order below.
  sixth.push_back(intervalTier("notes", {{"0", "5", "cough at 2 s"}}));
  std::vector<Tier> reordered = workedExampleTiers();
  std::reverse(reordered.begin(), reordered.end());
  std::string utf16 = "\xff\xfe";
  // Builds UTF-16 little-endian after the mark FF FE by adding a zero byte to each character, so
  // 'a' becomes 61 00. This holds only while the worked example is plain ASCII.
  for (const char c : worked()) {
    utf16 += c;
    utf16 += '\0';
  }
  // The second file writes its ASUN labels with a capital E, which must pass just as the
  // lower-case form does.
  std::vector<std::pair<std::string, std::string>> fine = {
      {"fine-worked.TextGrid", worked()},
      {"fine-E.TextGrid", workedWith(intervalTier("ASUN", {{"0", "0.5", ""},
                                                           {"0.5", "3.25", "E-2"},
                                                           {"3.25", "4.0", "e"},
                                                           {"4.0", "5.0", "E+"}}))},
      {"fine-sixth.TextGrid", testing::textGrid(sixth)},
      {"fine-order.TextGrid", testing::textGrid(reordered)},
      {"fine-crlf.TextGrid", testing::textGrid(workedExampleTiers(), "\r\n")},
      {"fine-bom.TextGrid", "\xef\xbb\xbf" + worked()},
      {"fine-utf16.TextGrid", utf16},
  };
  for (const char* name : {"s01", "s02", "s03", "s04", "s05"}) {
    fine.emplace_back(
        std::string("fine-") + name + ".TextGrid",
        TempFolder::readFile(std::string(TALVEX_EXAMPLES) + "/" + name + ".TextGrid"));
  }
  // None of these names enters the expected set, so a single finding on one of them fails the
  // comparison further down.
  for (const auto& [name, bytes] : fine) data.write(name, bytes);

  // Planted files, each with the findings it must give, by kind.
  std::vector<Tier> doubled = workedExampleTiers();
  // A second PAUS tier next to the worked example's own; the tier is appended because replacing
  // would leave just one.
  doubled.push_back(intervalTier("PAUS", {{"0", "5", "sounding"}}));
  // Turns a slip into the name that Finding::kind carries. The three kinds below are constants of
  // their own, outside SlipKind.
  const auto kind = [](SlipKind k) { return std::string(slipKindInfo(k).name); };
  const std::string stop(kStopKind);
  const std::string damage(kDamageKind);
  const std::string skipped(kSkippedKind);
  // Each row holds a file name, its bytes and the kinds expected. The times are chosen to set off
  // just the listed kinds: in overlap.TextGrid the first interval ends at 2.3 and the next starts
  // at 2.0, while swapped.TextGrid has intervals that fit together but stand in the wrong order. A
  // file that cannot be read gives two findings, the stop and the note on its damage.
  const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> planted = {
      {"late.TextGrid",
       workedWith(intervalTier("PAUS", {{"0", "4.9", "sounding"}, {"4.9", "6.5", "silent"}})),
       {kind(SlipKind::outsideTimeRange)}},
      {"reversed.TextGrid",
       workedWith(intervalTier("PAUS", {{"0", "0.5", "silent"},
                                        {"0.5", "2.0", "sounding"},
                                        {"2.0", "2.5", "fp"},
                                        {"3.0", "2.5", "sounding"},
                                        {"3.0", "5.0", "sounding"}})),
       // The sounding stretch that ends before it starts covers no syllable.
       {kind(SlipKind::endNotAfterStart), kind(SlipKind::syllableOutsideSpeech)}},
      {"overlap.TextGrid",
       workedWith(intervalTier(
           "PAUS", {{"0", "2.3", "sounding"}, {"2.0", "3.0", "fp"}, {"3.0", "5.0", "sounding"}})),
       {kind(SlipKind::overlap)}},
      {"swapped.TextGrid",
       workedWith(intervalTier(
           "PAUS", {{"0", "2.0", "sounding"}, {"3.0", "5.0", "sounding"}, {"2.0", "3.0", "fp"}})),
       {kind(SlipKind::outOfOrder)}},
      {"zero.TextGrid",
       workedWith(intervalTier(
           "PAUS", {{"0", "0.5", "silent"}, {"0.5", "0.5", "silent"}, {"0.5", "5.0", "sounding"}})),
       {kind(SlipKind::zeroLength)}},
      {"admin.TextGrid",
       workedWith(intervalTier("PAUS", {{"0", "0.5", "admin"}, {"0.5", "5.0", "sounding"}})),
       {kind(SlipKind::wordInsideLabel)}},
      {"doubled.TextGrid", testing::textGrid(doubled), {kind(SlipKind::duplicateTier)}},
      {"units.TextGrid",
       workedWith(intervalTier(
           "ASUN",
           {{"0", "0.5", ""}, {"0.5", "3.5", "e-2"}, {"3.25", "4.0", "e"}, {"4.0", "5.0", "e+"}})),
       {kind(SlipKind::overlap)}},
      {"gap.TextGrid",
       workedWith(
           intervalTier("DYSF", {{"0", "1.0", ""}, {"1.0", "1.5", "RP"}, {"2.0", "5.0", ""}})),
       {kind(SlipKind::gap)}},
      {"syllables.TextGrid",
       workedWith(pointTier("SYLL", {"0.75", "1.5", "1.0", "2.75", "2.75"})),
       {kind(SlipKind::outOfOrder), kind(SlipKind::sameTime)}},
      {"tab.TextGrid",
       workedWith(intervalTier("DYSF", {{"0", "1.0", "R\tP"}, {"1.0", "5.0", ""}})),
       {kind(SlipKind::controlCharacter)}},
      {"nopaus.TextGrid",
       workedWith(intervalTier("PAUS", {{"0", "5.0", ""}})),
       {kind(SlipKind::unlabelledTier)}},
      {"outside.TextGrid",
       workedWith(intervalTier("PAUS", {{"0", "2.0", "silent"}, {"2.0", "5.0", "sounding"}})),
       {kind(SlipKind::syllableOutsideSpeech)}},
      {"empty.TextGrid", "", {stop, damage}},
      {"audio.TextGrid", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), {stop, damage}},
      {"table.TextGrid", "a,b\n1,2\n", {stop, damage}},
      {"text.TextGrid", "notes\n", {stop, damage}},
      {"cut.TextGrid", cutAfter(60), {stop, damage}},
      {"chronological.TextGrid",
       "\"Praat chronological TextGrid text file\"\n0 5\n",
       {stop, damage}},
#ifndef _WIN32
      {"s043.TextGrid ", worked(), {skipped}},
      {"s044.TextGrid\xE2\x80\x8B", worked(), {skipped}},
#endif
  };
#ifdef _WIN32
  // Windows drops a blank at a name's end, and these tests write names through the narrow API.
  constexpr std::size_t kSkippedPlanted = 0;
#else
  // Has to match the number of rows under the #ifndef above, as both the file count and the
  // skipped count are checked against it.
  constexpr std::size_t kSkippedPlanted = 2;
#endif
  std::multiset<std::string> expected;
  for (const auto& [name, bytes, kinds] : planted) {
    data.write(name, bytes);
    for (const std::string& k : kinds) expected.insert(name + ": " + k);
  }

  // One thread first: its result is what the later run on three threads is compared with.
  const Result<FolderFindings> one = checkFolderFindings(data.dir(), 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(kindsOf(*one), expected);
  // Skipped names are not data files: 12 fine and 21 planted files less the 2 skipped give 31.
  // Where those two rows are compiled out, 12 + 19 gives the same 31.
  EXPECT_EQ(one->dataFiles, fine.size() + planted.size() - kSkippedPlanted);
  // The six rows planted with stop and damage, from empty.TextGrid to chronological.TextGrid. The
  // slips in the other files do not stop a run.
  EXPECT_EQ(one->stoppingFiles, 6u);
  EXPECT_EQ(one->skippedNames, kSkippedPlanted);
  // The first file a run would stop at, in the order a run takes them.
  const Result<std::vector<std::string>> listed = listDataFiles(data.dir());
  ASSERT_TRUE(listed);
  // A file stops a run when at least one of its findings has the level error.
  const auto stops = [&](const std::string& name) {
    return std::any_of(one->findings.begin(), one->findings.end(), [&](const Finding& f) {
      return f.file == name && f.level == FindingLevel::error;
    });
  };
  // Works out the expected name from the listing's order, not from the order of the findings. The
  // result of find_if is dereferenced at once, which relies on the planted stopping files being
  // listed.
  EXPECT_EQ(one->firstStop, *std::find_if(listed->begin(), listed->end(), stops));

  // Errors with their notes, then warnings, then the skipped names, each by file and line.
  const auto group = [](const Finding& f) {
    // Gives each finding its rank in the report: 0 for errors and their notes, 1 for warnings, 2
    // for skipped names.
    return f.level == FindingLevel::warning ? 1 : f.kind == kSkippedKind ? 2 : 0;
  };
  // Comparing each finding with the one before it is enough to prove the whole order, so the loop
  // starts at 1.
  for (std::size_t i = 1; i < one->findings.size(); ++i) {
    const Finding& a = one->findings[i - 1];
    const Finding& b = one->findings[i];
    SCOPED_TRACE(b.file + ": " + b.text);
    ASSERT_LE(group(a), group(b));
    if (group(a) == group(b)) {
      ASSERT_LE(a.file, b.file);
      // Lines are compared among warnings only; within one file's errors, the check below ties the
      // damage note to its place instead.
      if (a.file == b.file && group(a) == 1) {
        EXPECT_LE(a.line, b.line);
      }
    }
    // A damage note must directly follow a finding of the same file, so that it reads as an
    // addition to that file's error.
    if (b.kind == kDamageKind) {
      EXPECT_EQ(a.file, b.file);
    }
    // No sentence names its file.
    EXPECT_EQ(b.text.find(b.file), std::string::npos);
  }

  // The same on any number of threads.
  const Result<FolderFindings> three = checkFolderFindings(data.dir(), 3);
  ASSERT_TRUE(three);
  // Compares the findings themselves, order and text included, where kindsOf would hide a change
  // of order.
  EXPECT_EQ(three->findings, one->findings);
  EXPECT_EQ(three->firstStop, one->firstStop);
}

TEST(FolderCheck, NamesWithBlanksOrInvisibleCharactersAfterTheExtension) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows drops a blank at a name's end, and these tests write names through "
                  "the narrow API";
#endif
  TempFolder data;
  data.write("a.TextGrid", worked());
  data.write("b.TextGrid ", worked());
  data.write("c.TextGrid\xE2\x80\x8B", worked());
  data.write("d.TextGrid\xC2\xA0", worked());
  data.write("e.TextGrid x", worked());
  std::map<std::string, std::string> why;
  // Collected by name, so the checks do not depend on the order in which the names are reported.
  for (const SkippedName& name : skippedNames(data.dir())) why[name.name] = name.why;
  // Indexing a name that was not reported adds it with an empty reason, so the comparison fails
  // instead of crashing.
  EXPECT_EQ(why["b.TextGrid "],
            "the name has a blank after .TextGrid; rename the file so that it ends in .TextGrid");
  // The bytes E2 80 8B are U+200B in UTF-8, and C2 A0 below are U+00A0. The reason has to give the
  // code point, as neither character can be seen in a name.
  EXPECT_EQ(why["c.TextGrid\xE2\x80\x8B"],
            "the name has the invisible character U+200B after .TextGrid; rename the file so "
            "that it ends in .TextGrid");
  EXPECT_EQ(why["d.TextGrid\xC2\xA0"],
            "the name has the white-space character U+00A0 after .TextGrid; rename the file so "
            "that it ends in .TextGrid");
  // Uses count because indexing would add the name and upset the size check below. A visible
  // character after the blank makes this a different extension, which is not reported.
  EXPECT_EQ(why.count("e.TextGrid x"), 0u);
  // With the three reasons matched above, a size of 3 also proves that a.TextGrid was not
  // reported.
  EXPECT_EQ(why.size(), 3u);
}

}  // namespace
}  // namespace fluency
