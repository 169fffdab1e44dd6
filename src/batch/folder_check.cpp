// SPDX-License-Identifier: MIT
#include "batch/folder_check.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <utility>

#include "analysis/file_damage.h"
#include "analysis/text_decoding.h"
#include "analysis/tier_reader.h"
#include "batch/batch_run.h"
#include "batch/in_order.h"
#include "common/file_access.h"

namespace fluency {

namespace {

// Checks a data folder the way a batch run would read it and turns what it meets into sorted
// findings. checkFolderFindings drives the whole: checkFolder lists the files and has
// checkDataFile examine them on several threads, then hands the results over in file order, where
// fileFindings turns each into findings. skippedNames then looks at the same folder for entries
// that a run passes over, and sortFindings puts everything into reading order. A file that fails
// to analyse is read a second time, so that its slips and damage notes can stand beside the error.
constexpr std::string_view kLowerSuffix = ".textgrid";

// Judges by name alone, without opening the entry. The size test comes first, so name[0] is never
// read from an empty name, and a bare ".textgrid" does not count.
bool looksLikeTextGrid(std::string_view name) {
  return name.size() > kLowerSuffix.size() && name[0] != '.' &&
         asciiLower(name).ends_with(kLowerSuffix);
}

/// The slips of a file that a run cannot analyse: read again, as far as the reader and the
/// measures get.
std::vector<Slip> slipsOfFailedFile(const std::string& path) {
  // Filled while the tiers are read, so the items met before a failure are still there for
  // findSlips. The null pointers in the next call tell it that neither tier contents nor measures
  // exist.
  TierItems items;
  const Result<TierContents> tiers = readTiers(path, &items);
  if (!tiers) return findSlips(items, nullptr, nullptr);
  // Holds the measures as far as they were computed. The result of computeMeasures is dropped
  // because the caller already has the failure to report.
  MeasureDetails details;
  (void)computeMeasures(*tiers, &details);
  return findSlips(items, &*tiers, &details);
}

/// What stands after the last ".TextGrid" of a name when that is only blanks or characters
/// that show nothing ("a blank", "the invisible character U+200B"); empty otherwise.
std::string invisibleAfterExtension(std::string_view name) {
  constexpr std::string_view kSuffix = ".TextGrid";
  const std::size_t at = name.rfind(kSuffix);
  if (at == std::string_view::npos || at == 0) return {};
  const std::string_view rest = name.substr(at + kSuffix.size());
  // Checked before the loop because nextCodePoint is to decode only valid UTF-8. The loop has no
  // increment of its own: the call moves i on.
  if (rest.empty() || !isValidUtf8(rest)) return {};
  std::string first;
  for (std::size_t i = 0; i < rest.size();) {
    const char32_t c = nextCodePoint(rest, i);
    // These are the soft hyphen, zero-width characters and direction marks, the word joiner and
    // invisible operators, the byte order mark, and control characters.
    const bool invisible = c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
                           (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || c < 0x20 || c == 0x7F;
    // One visible character makes this an ordinary longer name: " .bak" after the extension gives
    // an empty result at its dot.
    if (!isWhiteSpace(c) && !invisible) return {};
    // Only the first character is named in the message, but the rest must still be examined for a
    // visible one.
    if (!first.empty()) continue;
    if (c == ' ') {
      first = "a blank";
    } else {
      // The longest text, "U+10FFFF", takes 9 bytes with its terminator.
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      first = std::string(isWhiteSpace(c) ? "the white-space character " : "the invisible "
                                                                           "character ") +
              code;
    }
  }
  return first;
}

/// Where a finding's level puts it: errors and their notes, warnings, the other notes.
int findingGroup(const Finding& finding, bool noteOfError) {
  if (finding.level == FindingLevel::error || noteOfError) return 0;
  return finding.level == FindingLevel::warning ? 1 : 2;
}

}  // namespace

std::vector<Finding> fileFindings(std::string_view name, const FileCheck& check) {
  std::vector<Finding> findings;
  const std::string file(name);
  if (check.failure) {
    findings.push_back({file, check.failure->line, FindingLevel::error, std::string(kStopKind),
                        check.failure->text});
    // Notes take the line of the failure they explain, having none of their own.
    for (const std::string& note : check.notes) {
      findings.push_back({file, check.failure->line, FindingLevel::note, std::string(kDamageKind),
                          note});
    }
  }
  // Sorting starts here, so the error and its notes stay at the head. The sort is stable: slips on
  // one line keep the order findSlips gave them.
  const std::size_t first = findings.size();
  for (const Slip& slip : check.slips) {
    findings.push_back({file, slip.line, FindingLevel::warning,
                        std::string(slipKindInfo(slip.kind).name), slip.text});
  }
  std::stable_sort(findings.begin() + static_cast<std::ptrdiff_t>(first), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return findings;
}

void sortFindings(std::vector<Finding>& findings) {
  // A note about a damaged file stays with the error it explains.
  std::vector<std::pair<int, std::size_t>> keys(findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) {
    // The kind, not the level, tells a damage note from a skipped-name note. Both have level note,
    // but the first sorts with the errors and the second goes last.
    const bool noteOfError = findings[i].kind == kDamageKind;
    keys[i] = {findingGroup(findings[i], noteOfError), i};
  }
  std::vector<std::size_t> order(findings.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts positions instead of findings, since keys is looked up by original position. For
  // example, an error with its note in b.TextGrid comes before a warning in a.TextGrid, because
  // the group is compared before the file name.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Finding& x = findings[a];
    const Finding& y = findings[b];
    if (keys[a].first != keys[b].first) return keys[a].first < keys[b].first;
    if (x.file != y.file) return x.file < y.file;
    // An error's notes follow it whatever their lines.
    if (x.level != y.level) return x.level < y.level;
    return x.line < y.line;
  });
  std::vector<Finding> sorted;
  sorted.reserve(findings.size());
  // Each position occurs once in order, so no finding is moved from twice.
  for (const std::size_t i : order) sorted.push_back(std::move(findings[i]));
  findings = std::move(sorted);
}

Result<FolderFindings> checkFolderFindings(const std::string& folder, unsigned workers,
                                           const std::function<void()>& fileChecked,
                                           const StopRequest* stop) {
  FolderFindings found;
  const Result<std::size_t> files =
      checkFolder(folder, workers, [&](const std::string& name, const FileCheck& check) {
        if (check.failure) {
          ++found.stoppingFiles;
          // Results arrive in file order, whichever thread finishes first, so the first failure
          // seen here is the one a run would meet first.
          if (found.firstStop.empty()) found.firstStop = name;
        }
        found.slips += check.slips.size();
        if (!check.slips.empty()) ++found.filesWithSlips;
        std::vector<Finding> file = fileFindings(name, check);
        found.findings.insert(found.findings.end(), std::make_move_iterator(file.begin()),
                              std::make_move_iterator(file.end()));
        if (fileChecked) fileChecked();
      },
      stop);
  if (!files) return files.failure();
  // Counts the files listed, even when a stop request ended the check before the last one.
  found.dataFiles = *files;
  for (SkippedName& skipped : skippedNames(folder)) {
    ++found.skippedNames;
    found.findings.push_back({std::move(skipped.name), 0, FindingLevel::note,
                              std::string(kSkippedKind), "skipped by a run: " + skipped.why});
  }
  sortFindings(found.findings);
  return found;
}

std::vector<SkippedName> skippedNames(const std::string& folder) {
  const Result<std::vector<std::string>> names = listFolder(folder);
  if (!names) return {};
  std::vector<SkippedName> skipped;
  for (const std::string& name : *names) {
    // Leaves out what a run reads, hidden entries and the run's own table. The tests below rely on
    // this: a name that still ends in the suffix must differ in case, such as "a.TEXTGRID".
    if (isDataFileName(name) || name[0] == '.' || name == kTableName) continue;
    const std::string lower = asciiLower(name);
    if (lower.ends_with(kLowerSuffix)) {
      skipped.push_back({name, "a run reads only names that end in .TextGrid, written so; "
                               "rename the file"});
      continue;
    }
    if (const std::string after = invisibleAfterExtension(name); !after.empty()) {
      skipped.push_back({name, "the name has " + after + " after .TextGrid; rename the file so "
                               "that it ends in .TextGrid"});
      continue;
    }
    // The second dot is required: "a.TextGrid.txt" is reported here, "a.TextGridx" is not.
    if (lower.find(".textgrid.") != std::string::npos) {
      skipped.push_back({name, "the name goes on after .TextGrid; rename the file so that it "
                               "ends in .TextGrid"});
      continue;
    }
    // Only names that no test above has settled cost a look at the file system. Subfolders are
    // searched one level deep, and one that cannot be listed is passed over silently.
    const std::string path = entryPath(folder, name);
    if (pathKind(path) != PathKind::folder) continue;
    const Result<std::vector<std::string>> inside = listFolder(path);
    if (!inside) continue;
    const auto count = std::count_if(inside->begin(), inside->end(), looksLikeTextGrid);
    if (count == 0) continue;
    skipped.push_back({name, "a subfolder holding " + std::to_string(count) +
                                 (count == 1 ? " TextGrid file" : " TextGrid files") +
                                 "; a run reads only the folder itself, so run it over the "
                                 "subfolder too, or move the files up"});
  }
  return skipped;
}

FileCheck checkDataFile(const std::string& path, std::string_view name) {
  FileCheck check;
  const FileResult result = analyseDataFile(path, name, true);
  if (!result) {
    check.failure = result.failure();
    try {
      // Assigned before the notes are made, so slips already found survive if reading the bytes or
      // making the notes throws.
      check.slips = slipsOfFailedFile(path);
      std::string bytes;
      if (readWholeFile(path, bytes)) check.notes = damageNotes(std::move(bytes), *check.failure);
    } catch (const std::exception&) {
      // The failure says what stops the run; the slips are a help beside it.
    }
    return check;
  }
  const FileAnalysis& analysis = *result->analysis;
  check.slips = findSlips(analysis.items, &analysis.tiers, &analysis.details);
  return check;
}

Result<void> usableFolder(const std::string& folder) {
  if (folder.empty()) {
    return failureText("No data folder chosen: choose your data folder with Browse first.");
  }
  // The folder is judged without a trailing separator: "file/" names nothing at all, so a
  // file given as "file/" is "not a folder", as it is given without one. Only Windows takes
  // "\\" as a separator; elsewhere it is part of the name.
  std::string judged = folder;
#ifdef _WIN32
  while (judged.size() > 1 && (judged.back() == '/' || judged.back() == '\\')) judged.pop_back();
#else
  while (judged.size() > 1 && judged.back() == '/') judged.pop_back();
#endif
  // The shortened path is only for this test; the messages show the folder as the user gave it.
  // The loops above stop at one character, so "/" stays the root while "data//" becomes "data".
  switch (pathKind(judged)) {
    case PathKind::missing:
      return failureText("The data folder " + folder + " does not exist");
    case PathKind::other:
      return failureText("The data folder " + folder + " is not a folder");
    case PathKind::folder:
      break;
  }
  return {};
}

Result<std::size_t> checkFolder(
    const std::string& folder, unsigned workers,
    const std::function<void(const std::string& name, const FileCheck& check)>& found,
    const StopRequest* stop) {
  if (const Result<void> usable = usableFolder(folder); !usable) return usable.failure();
  const auto listed = listDataFiles(folder);
  if (!listed) return listed.failure();
  const std::vector<std::string>& names = *listed;
  const unsigned threads = threadsFor(names.size(), workers);
  // The work step runs on the worker threads and only reads folder and names, building its own
  // FileCheck for each index. Neither may be changed until this call returns.
  runInOrder<FileCheck>(
      names.size(), threads, 16 * std::size_t{threads}, [] { return true; },
      [&](std::size_t i) { return checkDataFile(entryPath(folder, names[i]), names[i]); },
      [&](std::size_t i, const FileCheck& check) {
        // The stop request is looked at after the hand-over, so a file whose result has been
        // passed on is always reported in full.
        found(names[i], check);
        return stop == nullptr || !stop->requested();
      });
  return names.size();
}

}  // namespace fluency
