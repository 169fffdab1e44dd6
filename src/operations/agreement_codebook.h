// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "batch/codebook.h"

namespace fluency {

/// A table of talvex-cli --agreement and its schema.
struct AgreementSchema {
  std::string part;  ///< the codebook file's mark: "agreement", "agreement-tiers", ...
  TableSchema schema;
};

/// The schemas of the tables talvex-cli --agreement FILE A B [C ...] writes, each made from the
/// heading the table itself writes: FILE and FILE-tiers of two folders, FILE-settings,
/// -confusion, -categories and -bootstrap, and, of three folders or more, FILE-pairs and
/// -pairs-tiers.
std::vector<AgreementSchema> agreementSchemas();

}  // namespace fluency
