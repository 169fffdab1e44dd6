// SPDX-License-Identifier: MIT
// Allowed: the window over the run, with Qt.
#include <QWidget>
#include "batch/batch_run.h"
#include "common/diagnostic.h"
