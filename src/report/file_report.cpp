// SPDX-License-Identifier: MIT
#include "report/file_report.h"

#include <bit>
#include <string>
#include <string_view>

#include "common/number_format.h"
#include "report/page_text.h"

namespace fluency::report {

namespace {

void describePauses(const FileAnalysis& analysis, FileReport& report) {
  const std::vector<PauseEntry>& entries = analysis.tiers.PAUS;
  const std::vector<Placement>& placement = analysis.details.placement;
  for (const LabelledItem& item : analysis.items.PAUS) {
    PauseItem pause{item.start, item.end, pageLabel(item.label), {}};
    // The item's entries, one per category word the reader found, follow its first one.
    const auto entryCount = static_cast<std::size_t>(std::popcount(item.found));
    for (std::size_t j = item.firstEntry; j < item.firstEntry + entryCount; ++j) {
      pause.counted.push_back({entries[j].category, placement[j]});
    }
    report.pauses.push_back(std::move(pause));
  }
}

}  // namespace

std::string pageLabel(std::string_view label) {
  if (label.size() <= kPageLabelBytes) return validUtf8(label);
  // Back to the lead byte of a character that the cut would split; a sequence has at most
  // four bytes, and a longer run of continuation bytes is no character to keep whole.
  std::size_t cut = kPageLabelHeadBytes;
  for (int k = 0; k < 3 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80; ++k) --cut;
  return validUtf8(label.substr(0, cut)) + "\xE2\x80\xA6 (" + std::to_string(label.size()) +
         " bytes in all)";
}

FileReport describeFile(const FileAnalysis& analysis) {
  // Everything shown here was decided by the reader and the measures: the report adds only
  // its slips, and matches nothing back by time.
  FileReport report;
  report.name = validUtf8(analysis.name);
  report.slips = findSlips(analysis.items, &analysis.tiers, &analysis.details);
  for (Slip& slip : report.slips) {
    slip.label = pageLabel(slip.label);
    slip.text = validUtf8(slip.text);
  }
  report.marks = timelineMarks(analysis.items, analysis.details, report.slips);
  for (const MeasureValue& value : analysis.measures) report.values.push_back(formatValue(value));

  const MeasureDetails& details = analysis.details;
  const std::vector<LabelledItem>& points = analysis.items.SYLL;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const SyllableItem syllable{points[i].start, pageLabel(points[i].label), details.spoken[i],
                                details.disfluent[i], details.inPause[i]};
    report.syllables.push_back(syllable);
  }

  describePauses(analysis, report);

  for (const LabelledItem& item : analysis.items.ASUN) {
    const UnitItem unit{item.start, item.end, pageLabel(item.label), item.counted,
                        item.isClauseUnit};
    report.units.push_back(unit);
  }

  for (const LabelledItem& item : analysis.items.DYSF) {
    const DisfluencyItem dysf{item.start, item.end, pageLabel(item.label), item.found};
    report.disfluencies.push_back(dysf);
  }

  for (const LabelledItem& item : analysis.items.SENT) {
    report.sentences.push_back(
        {item.start, item.end, pageLabel(item.label), item.timesRead, item.counted});
  }
  return report;
}

}  // namespace fluency::report
