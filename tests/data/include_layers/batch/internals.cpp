// SPDX-License-Identifier: MIT
// Another library's internals.
#include "analysis/lines.h"
#include "analysis/lines_internal.h"
