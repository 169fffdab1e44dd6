// SPDX-License-Identifier: MIT
#include "cli/codebook_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "agreement/agreement_run.h"
#include "agreement/rater_tables.h"
#include "batch/codebook.h"
#include "batch/output_guard.h"
#include "cli/console_text.h"
#include "common/file_access.h"
#include "operations/operations.h"

namespace fluency::cli {

namespace {

/// path with suffix before its extension (a leading dot of the name starts none).
std::string besidePath(const std::string& path, std::string_view suffix) {
  const std::string name = fileNameOf(path);
  const std::size_t dot = name.rfind('.');
  const std::size_t cut =
      dot == std::string::npos || dot == 0 ? path.size() : path.size() - (name.size() - dot);
  return path.substr(0, cut) + std::string(suffix) + path.substr(cut);
}

/// An agreement table's schema: its first column names the row, the others are figures; those
/// that count pairs, points, units or samples are whole numbers.
TableSchema agreementSchema(std::string title, std::string description, std::string_view heading,
                            const std::string& firstDescription) {
  TableSchema schema{std::move(title), std::move(description), {}, {}};
  const std::vector<std::string> cells = csvCells(heading);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string& name = cells[i];
    if (i == 0) {
      schema.fields.push_back({name, name, "string", firstDescription, {}, {}});
      continue;
    }
    const bool counts = name == "N" || name.starts_with("pairs left out") ||
                        name.ends_with(" matched") || name.ends_with(" only") ||
                        name.ends_with(" samples") ||
                        name.ends_with(" samples (all annotators)");
    schema.fields.push_back({name, name, counts ? "integer" : "number",
                             "See the user guide's section on agreement between annotators.",
                             {}, {}});
  }
  return schema;
}

}  // namespace

CodebookPaths codebookPaths(const std::string& path) {
  return {path, besidePath(path, "-events"), besidePath(path, "-agreement"),
          besidePath(path, "-agreement-tiers")};
}

int writeCodebookCommand(const std::string& path) {
  const CodebookPaths paths = codebookPaths(path);
  const std::vector<std::pair<std::string, TableSchema>> schemas = {
      {paths.measures, measuresSchema()},
      {paths.events, eventsSchema()},
      {paths.agreement,
       agreementSchema("agreement on the measures",
                       "talvex-cli --agreement FILE A B: one row per measure, how two "
                       "annotations of the same responses agree on it.",
                       annotatorMeasureHeading(2), "The measure's title, as in measures.csv.")},
      {paths.agreementTiers,
       agreementSchema("agreement on the tiers",
                       "The -tiers table of talvex-cli --agreement: one row per pair of files, "
                       "then all pairs.",
                       annotatorTierHeading(2),
                       "The file's identifier cell, as in measures.csv; all pairs for the "
                       "pooled row.")},
  };
  for (const auto& [target, schema] : schemas) {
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
