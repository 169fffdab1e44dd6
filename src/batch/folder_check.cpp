// SPDX-License-Identifier: MIT
#include "batch/folder_check.h"

#include <algorithm>
#include <exception>

#include "analysis/lines.h"
#include "analysis/text_decoding.h"
#include "analysis/tier_reader.h"
#include "batch/batch_run.h"
#include "batch/in_order.h"
#include "common/file_access.h"

namespace fluency {

namespace {

constexpr std::string_view kLowerSuffix = ".textgrid";

bool looksLikeTextGrid(std::string_view name) {
  return name.size() > kLowerSuffix.size() && name[0] != '.' &&
         asciiLower(name).ends_with(kLowerSuffix);
}

/// How a data file that a run cannot read was saved, when it is one of Praat's other forms.
std::string savedForm(const std::string& path) {
  std::string bytes;
  if (!readWholeFile(path, bytes)) return {};
  if (bytes.starts_with("ooBinaryFile")) {
    return "saved in Praat's binary form; open it in Praat and save it with \"Save as text "
           "file...\", the long text form a run reads";
  }
  if (!decodeText(bytes)) return {};
  const Lines lines = splitLines(bytes);
  // The long form names each field ("xmin = 0"); the short form writes the values alone.
  if (lines.size() > 7 && lines[0].find("ooTextFile") != std::string_view::npos &&
      lines[3].find('=') == std::string_view::npos) {
    return "saved in Praat's short text form; open it in Praat and save it with \"Save as text "
           "file...\", the long text form a run reads";
  }
  return {};
}

/// The slips of a file that a run cannot analyse: read again, as far as the reader and the
/// measures get.
std::vector<Slip> slipsOfFailedFile(const std::string& path) {
  TierItems items;
  const Result<TierContents> tiers = readTiers(path, &items);
  if (!tiers) return findSlips(items, nullptr, nullptr);
  MeasureDetails details;
  (void)computeMeasures(*tiers, &details);
  return findSlips(items, &*tiers, &details);
}

}  // namespace

std::vector<SkippedName> skippedNames(const std::string& folder) {
  const Result<std::vector<std::string>> names = listFolder(folder);
  if (!names) return {};
  std::vector<SkippedName> skipped;
  for (const std::string& name : *names) {
    if (isDataFileName(name) || name[0] == '.' || name == kTableName) continue;
    const std::string lower = asciiLower(name);
    if (lower.ends_with(kLowerSuffix)) {
      skipped.push_back({name, "a run reads only names that end in .TextGrid, written so; "
                               "rename the file"});
      continue;
    }
    if (lower.find(".textgrid.") != std::string::npos) {
      skipped.push_back({name, "the name goes on after .TextGrid; rename the file so that it "
                               "ends in .TextGrid"});
      continue;
    }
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
      check.slips = slipsOfFailedFile(path);
      check.form = savedForm(path);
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
    const std::function<void(const std::string& name, const FileCheck& check)>& found) {
  if (const Result<void> usable = usableFolder(folder); !usable) return usable.failure();
  const auto listed = listDataFiles(folder);
  if (!listed) return listed.failure();
  const std::vector<std::string>& names = *listed;
  const unsigned threads = threadsFor(names.size(), workers);
  runInOrder<FileCheck>(
      names.size(), threads, 16 * std::size_t{threads}, [] { return true; },
      [&](std::size_t i) { return checkDataFile(entryPath(folder, names[i]), names[i]); },
      [&](std::size_t i, FileCheck check) {
        found(names[i], check);
        return true;
      });
  return names.size();
}

}  // namespace fluency
