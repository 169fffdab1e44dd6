// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace fluency::cli {

/// The paths of the codebook's schemas for the codebook named path: path itself (measures.csv)
/// and, beside it, path with -events and with the mark of each agreement table
/// (-agreement, -agreement-tiers, -agreement-settings, ...) before its extension.
struct CodebookPaths {
  std::string measures;
  std::string events;
  std::vector<std::string> agreement;  ///< in the order of agreementSchemas()
};
CodebookPaths codebookPaths(const std::string& path);

/// Writes the codebook named path: a Table Schema for measures.csv there, and beside it one
/// for the events table and one for each agreement table. Writes nothing when any of them may
/// not be written. Returns the exit status: 0 when written, 2 otherwise.
int writeCodebookCommand(const std::string& path);

}  // namespace fluency::cli
