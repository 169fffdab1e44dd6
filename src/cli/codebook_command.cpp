// SPDX-License-Identifier: MIT
#include "cli/codebook_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "agreement/rater_tables.h"
#include "batch/codebook.h"
#include "batch/output_guard.h"
#include "cli/console_text.h"
#include "common/file_access.h"
#include "operations/agreement_codebook.h"

namespace fluency::cli {

// Writes the codebook as several schema files, one per table, with every path derived from the one
// given. writeCodebookCommand pairs each path with its schema, asks of each target whether it may
// be written, and only then writes them in turn, stopping at the first failure.
CodebookPaths codebookPaths(const std::string& path) {
  CodebookPaths paths{path, besideTablePath(path, "events"), {}};
  for (const AgreementSchema& table : agreementSchemas()) {
    paths.agreement.push_back(besideTablePath(path, table.part));
  }
  return paths;
}

int writeCodebookCommand(const std::string& path) {
  const CodebookPaths paths = codebookPaths(path);
  std::vector<std::pair<std::string, TableSchema>> schemas = {
      {paths.measures, measuresSchema()},
      {paths.events, eventsSchema()},
  };
  std::vector<AgreementSchema> agreement = agreementSchemas();
  // Paths and schemas pair by index, which holds because codebookPaths fills paths.agreement from
  // agreementSchemas() in the same order.
  for (std::size_t t = 0; t < agreement.size(); ++t) {
    schemas.emplace_back(paths.agreement[t], std::move(agreement[t].schema));
  }
  // Every target is judged before the first is written, so that a refusal of the last one leaves
  // no partial codebook.
  for (const auto& [target, schema] : schemas) {
    // With no data folders to protect, an existing file passes only if isCodebookSchema recognises
    // it.
    const Result<Entry> allowed = mayWriteOutput(target, {}, isCodebookSchema);
    if (!allowed) {
      writeText(stderr, "talvex-cli: refusing to write the codebook over " + target +
                                     ": " + allowed.failure().text + "\n");
      return 2;
    }
  }
  for (const auto& [target, schema] : schemas) {
    const Result<void> written =
        writeOutputText(target, {}, isCodebookSchema, tableSchemaJson(schema));
    if (!written) {
      writeText(stderr, "talvex-cli: cannot write the codebook " + target + ": " +
                                     written.failure().text + "\n");
      return 2;
    }
  }
  return 0;
}

}  // namespace fluency::cli
