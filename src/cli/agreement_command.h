// SPDX-License-Identifier: MIT
#pragma once

#include "operations/operations.h"

namespace fluency {

/// talvex-cli --agreement FILE DIR_A DIR_B ...: writes the agreement tables and prints a
/// summary. Returns the exit status: 0 when every data file of every folder was compared, 1
/// when a file was left out or no pair was compared, 2 for a folder that cannot be listed, or a
/// table that is refused or cannot be written.
int runAgreementCommand(const AgreementOptions& options);

}  // namespace fluency
