// SPDX-License-Identifier: MIT
// talvex-cli's options, each defined once in one table (options.cpp): its name, its value,
// its help, the modes that take it and where its value goes. The parser, the usage lines and
// --help all come from that table; the manual page is held to --help by a test.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "operations/operations.h"

namespace fluency::cli {

/// What one command line asks for.
enum class Mode {
  run,        ///< DIR: the table, with the report page and the events table on request
  check,      ///< --check DIR: the findings, nothing written
  codebook,   ///< --codebook FILE: the schemas alone
  agreement,  ///< --agreement FILE DIR_A DIR_B ...: the agreement tables
  help,       ///< -h, --help
  version,    ///< -V, --version
};

/// A command line as the options fill it: the mode and, for each mode, what it needs.
struct CommandLine {
  Mode mode = Mode::run;
  // The run's options, filled as far as the command line says; the check reads its folder and
  // its jobs.
  RunOptions run;
  // The codebook.
  std::optional<std::string> codebookPath;
  // The agreement: the operation's options, filled as far as the command line says, and the
  // list of --summary as given.
  AgreementOptions agreement;
  std::optional<std::string> summaryList;
};

/// A usage error: the sentence that says why, and the usage lines to show after it.
struct UsageError {
  std::string why;
  std::string usage;
};

/// The command line of the arguments (without the program's name), or the usage error that
/// stops it. Nothing is written.
std::variant<CommandLine, UsageError> parseCommandLine(const std::vector<std::string>& arguments);

/// The text of --help, each line ending in a line end. It begins with the usage lines that a
/// usage error of a run, a check or a codebook shows.
std::string helpText();

}  // namespace fluency::cli
