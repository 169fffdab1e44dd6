// SPDX-License-Identifier: MIT
// A lower layer reaching up.
#include "analysis/lines.h"
#include "report/run_report.h"
