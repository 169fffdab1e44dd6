// SPDX-License-Identifier: MIT
// The agreement below its own page.
#include "agreement/agreement_page.h"
#include <boost/math/distributions/fisher_f.hpp>
