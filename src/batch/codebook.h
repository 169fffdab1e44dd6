// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fluency {

// The codebook: Table Schemas (the Frictionless Data standard, JSON) that describe the tables
// this program writes, column by column, for data repositories and for reading the tables by
// program. The schema of measures.csv is made from the measure table, so that it says what the
// program computes.

/// One column of a table.
struct SchemaField {
  std::string name;   ///< as in the heading
  std::string title;  ///< short and human-readable
  std::string type;   ///< "integer", "number", "string" or "boolean"
  std::string description;
  /// Further properties, each a text: the unit, the formula, the group.
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<std::string> allowed;  ///< the only values the column holds, when it is a list
};

/// A table's schema.
struct TableSchema {
  std::string title;
  std::string description;
  std::vector<SchemaField> fields;  ///< in the heading's order
  std::vector<std::string> primaryKey;
};

/// The schema of measures.csv: the identifier column, then the 64 measures.
TableSchema measuresSchema();

/// The schema of the events table (events_table.h).
TableSchema eventsSchema();

/// The schema as JSON text, ending in a line end. Every table writes a quotient without a
/// denominator, or a cell that does not apply, as N/A: the schema's one missing value.
std::string tableSchemaJson(const TableSchema& schema);

/// True when start, the first bytes of a file, is a schema that tableSchemaJson wrote.
bool isCodebookSchema(std::string_view start);

}  // namespace fluency
