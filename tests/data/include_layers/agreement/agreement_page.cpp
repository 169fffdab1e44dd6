// SPDX-License-Identifier: MIT
// Allowed: the page over the agreement and the report.
#include "agreement/agreement_page.h"
#include "agreement/agreement_run.h"
#include "report/run_report.h"
#include <vector>
