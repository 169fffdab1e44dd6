// SPDX-License-Identifier: MIT
// Allowed: the library's own internals.
#include "analysis/lines_internal.h"
#include "common/diagnostic.h"
#include <vector>
