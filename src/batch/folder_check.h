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
  std::string form;                   ///< for a failed file saved in another form: how to fix it
  std::vector<Slip> slips;
};

/// Checks the data file at path, named name, with the run's own reader and rules: the
/// diagnostic that would stop a run and every likely slip. Writes nothing.
FileCheck checkDataFile(const std::string& path, std::string_view name);

/// Fails with why the data folder cannot be used for a run, if it cannot.
Result<void> usableFolder(const std::string& folder);

/// Checks every data file of the folder in the order a run takes them, on `workers` threads (0: one
/// per hardware thread), handing each to found on the caller's thread in that order. Returns the
/// number of data files, or why the folder cannot be used.
Result<std::size_t> checkFolder(
    const std::string& folder, unsigned workers,
    const std::function<void(const std::string& name, const FileCheck& check)>& found);

}  // namespace fluency
