// SPDX-License-Identifier: MIT
// A folder that is no layer.
#include "common/diagnostic.h"
