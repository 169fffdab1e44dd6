// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fluency {

/// The lines of talvex-cli's help about --agreement, each ending in a line end.
extern const std::string_view kAgreementHelp;

/// True when the arguments (without the program's name) ask for --agreement before any "--".
bool asksForAgreement(const std::vector<std::string>& arguments);

/// talvex-cli --agreement FILE DIR_A DIR_B [--tolerance S] [--step S] [--jobs N]: writes the
/// agreement tables and prints a summary. Returns the exit status: 0 when every data file of
/// both folders was compared, 1 when a file was left out or no pair was compared, 2 for a usage
/// error, a folder that cannot be listed, or a table that is refused or cannot be written.
int runAgreementCommand(const std::vector<std::string>& arguments);

}  // namespace fluency
