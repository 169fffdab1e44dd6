// SPDX-License-Identifier: MIT
// The window's library below the window.
#include <QString>
#include <boost/math/distributions/fisher_f.hpp>
