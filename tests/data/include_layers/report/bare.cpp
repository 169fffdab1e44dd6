// SPDX-License-Identifier: MIT
// A header without its folder.
#include "page_text.h"
