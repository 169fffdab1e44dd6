// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "operations/operations.h"

namespace fluency::cli {

/// Runs the batch as options say, writing the log to standard output (and the report page and
/// the events table when asked); then names on standard error what the run skipped that looks
/// like data. Returns the exit status.
int runFolderCommand(const RunOptions& options);

/// Checks every data file of the folder as a run would read it and writes one finding a
/// line to standard output, then a summary line; writes nothing into the folder. Returns the
/// exit status: 0 when every file would be analysed, 1 when one would stop a run or there is
/// none, 2 when the folder cannot be used.
int checkFolderCommand(const std::string& folder, unsigned jobs);

}  // namespace fluency::cli
