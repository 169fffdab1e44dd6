// SPDX-License-Identifier: MIT
// A path around the folders.
#include "../analysis/lines.h"
