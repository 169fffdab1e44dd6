// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"

namespace fluency {

/// What a data file that cannot be analysed is, when the reader's diagnostic alone does not say
/// it: an empty file, a file that is no TextGrid (audio, a table, other text), one of Praat's
/// other forms, or a TextGrid that ends before its last tier does. Each note is one sentence that
/// says what the file is and what to do, written beside the diagnostic; none for a TextGrid in
/// the long text form that is merely incomplete. bytes are the file's bytes as read; failure is
/// the reader's diagnostic.
std::vector<std::string> damageNotes(std::string bytes, const Diagnostic& failure);

}  // namespace fluency
