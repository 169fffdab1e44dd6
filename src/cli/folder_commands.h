// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "batch/batch_run.h"

namespace fluency::cli {

/// Runs the batch over the folder, writing the log to standard output and, with reportPath,
/// the report page, with eventsPath the events table; then names on standard error what the
/// run skipped that looks like data. form: how the table's rows name their files.
/// Returns the exit status.
int runFolderCommand(const std::string& folder, const std::optional<std::string>& reportPath,
                     unsigned jobs, const std::optional<std::string>& eventsPath = std::nullopt,
                     IdentifierForm form = IdentifierForm::formula);

/// Checks every data file of the folder as a run would read it and writes one finding a
/// line to standard output, then a summary line; writes nothing into the folder. Returns the
/// exit status: 0 when every file would be analysed, 1 when one would stop a run or there is
/// none, 2 when the folder cannot be used.
int checkFolderCommand(const std::string& folder, unsigned jobs);

}  // namespace fluency::cli
