// SPDX-License-Identifier: MIT
// The operations lie below both front ends.
#include "ui/main_window.h"
