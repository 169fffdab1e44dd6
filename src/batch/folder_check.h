// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/annotation_slips.h"
#include "common/diagnostic.h"

namespace fluency {

class StopRequest;  // batch_run.h

/// A name in a data folder that a run skips although it looks like data.
struct SkippedName {
  std::string name;  ///< the entry's name in the folder
  std::string why;   ///< why a run skips it and what to do, one sentence
};

/// The names of the folder that a run skips but that look like data: another case of ".TextGrid",
/// ".TextGrid" with a further extension, and subfolders that hold TextGrid files. In the order of
/// the listing; none when the folder cannot be listed.
std::vector<SkippedName> skippedNames(const std::string& folder);

/// What a check finds in one data file.
struct FileCheck {
  std::optional<Diagnostic> failure;  ///< what would stop a run at this file
  /// For a failed file: what it is when the diagnostic does not say it (empty, not a TextGrid,
  /// saved in another form, cut short) and what to do, one sentence each.
  std::vector<std::string> notes;
  std::vector<Slip> slips;
};

/// How much a finding of a check matters.
enum class FindingLevel {
  error,    ///< a run would stop at the file
  warning,  ///< a likely slip: the table counts something other than what was probably meant
  note,     ///< what a file or a name is, and what to do
};

/// One finding of a check, in the form every list of findings shows.
struct Finding {
  std::string file;      ///< the entry's name in the data folder
  std::size_t line = 0;  ///< the line of the file (from 1); 0 for the whole file
  FindingLevel level = FindingLevel::warning;
  std::string kind;  ///< a short name of its kind: a slip kind's name, "run stops", ...
  std::string text;  ///< what was found and what the table makes of it; names no file

  friend bool operator==(const Finding&, const Finding&) = default;
};

/// The kinds of the findings that are not slips.
inline constexpr std::string_view kStopKind = "run stops";
inline constexpr std::string_view kDamageKind = "damaged file";
inline constexpr std::string_view kSkippedKind = "skipped name";

/// The findings of one data file named name: its error, each note beside it, then its slips by
/// line.
std::vector<Finding> fileFindings(std::string_view name, const FileCheck& check);

/// What a check of a whole folder finds, in the order for reading.
struct FolderFindings {
  std::size_t dataFiles = 0;
  std::size_t stoppingFiles = 0;  ///< data files at which a run would stop
  std::size_t slips = 0;
  std::size_t filesWithSlips = 0;
  std::size_t skippedNames = 0;
  /// The data file at which a run would stop, the first in the order a run takes them; empty
  /// when a run would analyse every file.
  std::string firstStop;
  /// Errors (each followed by its notes) by file name and line, then warnings by file name and
  /// line, then the names a run skips by name. The same whatever the listing order and the
  /// number of threads.
  std::vector<Finding> findings;
};

/// Sorts findings into the order of FolderFindings::findings.
void sortFindings(std::vector<Finding>& findings);

/// Checks the folder as checkFolder does and gathers every finding, with the names a run skips.
/// fileChecked, when given, is called on the caller's thread after each data file. A stop
/// request ends the check after the file in hand: the findings are then those of the files
/// before it.
Result<FolderFindings> checkFolderFindings(const std::string& folder, unsigned workers,
                                           const std::function<void()>& fileChecked = {},
                                           const StopRequest* stop = nullptr);

/// Checks the data file at path, named name, with the run's own reader and rules: the
/// diagnostic that would stop a run and every likely slip. Writes nothing.
FileCheck checkDataFile(const std::string& path, std::string_view name);

/// Fails with why the data folder cannot be used for a run, if it cannot.
Result<void> usableFolder(const std::string& folder);

/// Checks every data file of the folder in the order a run takes them, on `workers` threads (0: one
/// per hardware thread), handing each to found on the caller's thread in that order. Returns the
/// number of data files, or why the folder cannot be used. A stop request, seen after each file
/// handed over, ends the check there.
Result<std::size_t> checkFolder(
    const std::string& folder, unsigned workers,
    const std::function<void(const std::string& name, const FileCheck& check)>& found,
    const StopRequest* stop = nullptr);

}  // namespace fluency
