// SPDX-License-Identifier: MIT
// The shared operations may use every library below them.
#include "agreement/agreement_page.h"
#include "report/run_report.h"
