// SPDX-License-Identifier: MIT
#include "batch/codebook.h"

#include <cstdio>

#include "analysis/annotation_scheme.h"
#include "analysis/measure_table.h"
#include "batch/events_table.h"

namespace fluency {

namespace {

/// The first property of every schema this program writes, by which it knows its own.
constexpr std::string_view kGeneratorLine = "  \"generator\": \"Talvex Calculator\",";

// Only integer is singled out; a kind of any other value is written as "number", so a kind whose
// cells are not numeric would need its own branch here.
std::string typeOf(MeasureKind kind) {
  return kind == MeasureKind::integer ? "integer" : "number";
}

/// A measure's title without its number: "speech rate" of "23. speech rate".
std::string_view shortTitle(std::string_view title) {
  // The first ". " ends the number and cut + 2 steps over both of its characters; a title without
  // one comes back whole. The result points into the argument's text, so the caller copies it
  // before that text goes away.
  const std::size_t cut = title.find(". ");
  return cut == std::string_view::npos ? title : title.substr(cut + 2);
}

// Bytes from 0x80 up are copied as they are, so text has to be UTF-8 already for the output to be
// valid JSON.
void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast matters where char is signed: byte 0xC3 would otherwise be negative, pass as
        // below 0x20 and be escaped in the middle of a UTF-8 character.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

/// "name": "text" as a line of an object at indent, with the comma when more follow.
void appendProperty(std::string& out, std::string_view indent, std::string_view name,
                    std::string_view text, bool more) {
  // The value is written as a JSON string whatever it holds; a value that must be a list goes
  // through appendStringList instead.
  out += indent;
  appendJsonString(out, name);
  out += ": ";
  appendJsonString(out, text);
  if (more) out += ',';
  out += '\n';
}

// The separator goes ahead of each item but the first, so an empty list gives [] and one item
// gives no stray comma.
void appendStringList(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    appendJsonString(out, list[i]);
  }
  out += ']';
}

// The members are set by position, and the four texts share one type: swapped arguments still
// compile. The last two members start empty, and callers fill properties or allowed where a column
// needs them.
SchemaField field(std::string name, std::string title, std::string type,
                  std::string description) {
  return {std::move(name), std::move(title), std::move(type), std::move(description), {}, {}};
}

}  // namespace

TableSchema measuresSchema() {
  TableSchema schema;
  schema.title = "measures.csv";
  // The 64 is typed into the text, not taken from kMeasureCount, so it has to be edited when the
  // number of measures changes.
  schema.description =
      "One row per analysed TextGrid file: its identifier, then 64 measures of fluency, "
      "accuracy and complexity. Times are in seconds, rates per minute, ratios percentages. "
      "N/A: a quotient whose denominator is 0.";
  // The two forms are those of identifierCell and plainIdentifierCell: s01.TextGrid gives
  // "=""s01""" from the first and s01 from the second.
  schema.fields.push_back(field(
      "Subj", "file", "string",
      "The file's name without .TextGrid, by default written as the spreadsheet formula "
      "=\"s01\" (CSV text \"=\"\"s01\"\"\"), with --plain-names as the name itself (s01)."));
  // Both tables are read with the same index, so an entry moved in one must move in the other, or
  // a measure gets another's unit and formula.
  for (std::size_t i = 0; i < kMeasureCount; ++i) {
    const MeasureInfo& measure = kMeasureTable[i];
    const MeasureDescription& description = kMeasureDescriptions[i];
    // The name keeps the full title, as in "23. speech rate", while the title drops the number.
    SchemaField f = field(std::string(measure.title), std::string(shortTitle(measure.title)),
                          typeOf(measure.kind), std::string(description.definition));
    // The group's enum value is the index into kMeasureGroupNames, so the names must stand in the
    // order of the enum.
    f.properties = {
        {"unit", std::string(description.unit)},
        {"formula", std::string(description.formula)},
        {"notAvailableWhen", std::string(description.notAvailableWhen)},
        {"group", std::string(kMeasureGroupNames[static_cast<std::size_t>(measure.group)])},
        {"variable", std::string(measure.name)},
    };
    schema.fields.push_back(std::move(f));
  }
  schema.primaryKey = {"Subj"};
  return schema;
}

TableSchema eventsSchema() {
  TableSchema schema;
  schema.title = "events table";
  schema.description =
      "One row per item of the five tiers of every analysed TextGrid file, with what the "
      "analysis made of it; the table's counts and sums are the counts and sums of these rows. "
      "N/A: the column does not apply to the item's tier.";
  std::vector<SchemaField>& f = schema.fields;
  f.push_back(field("file", "file", "string",
                    "The file's name without .TextGrid (the Subj of measures.csv written with "
                    "--plain-names)."));
  // The allowed names come from kTierTable, so a tier added there appears here too.
  SchemaField tier = field("tier", "tier", "string", "The item's tier.");
  for (const TierInfo& info : kTierTable) tier.allowed.emplace_back(info.name);
  f.push_back(std::move(tier));
  f.push_back(field("index", "item", "integer", "The item's number in its tier, from 1."));
  f.push_back(field("line", "line", "integer",
                    "The line of the TextGrid file where the item begins, from 1."));
  f.push_back(field("start", "start", "number",
                    "The item's start in seconds; a syllable's time. N/A on SENT items whose "
                    "times the analysis does not read."));
  f.push_back(field("end", "end", "number", "The item's end in seconds; a syllable's time."));
  f.push_back(field("duration", "duration", "number",
                    "end - start in seconds, as the measures add it up; N/A for a syllable."));
  f.push_back(field("label", "label", "string",
                    "The label as the file holds it: the text between the first two double "
                    "quotes of the item's text line (SYLL: its mark)."));
  // No list of allowed values is given: one label can hold several words, and a joined cell such
  // as "silent dm" would match no single word.
  f.push_back(field("category", "PAUS category", "string",
                    "PAUS: the category words found on the label (sounding, silent, fp, dm), in "
                    "that order and joined by a blank; empty when there is none. Each word "
                    "counts: a label silent dm is a silent pause and a DM stretch."));
  SchemaField placement =
      field("placement", "placement", "string",
            "PAUS silent pauses, filled pauses and DM stretches: cin, within a clause "
            "AS-unit; in, within another AS-unit; out, between AS-units (no AS-unit holds the "
            "whole stretch). Within AS is cin or in.");
  for (const PlacementInfo& info : kPlacementTable) placement.allowed.emplace_back(info.key);
  f.push_back(std::move(placement));
  // The number refers to the index column of the row with the same file and the tier ASUN.
  f.push_back(field("unit", "AS-unit", "integer",
                    "PAUS: the index of the ASUN item of the AS-unit the pause lies in (the first "
                    "that holds it); N/A between AS-units."));
  f.push_back(field("codes", "DYSF codes", "string",
                    "DYSF: the codes found on the label (SC, RP, RF, ST), in that order and "
                    "joined by a blank; empty when there is none."));
  // The ASUN columns are judged separately from one label: e-1 is an AS-unit, a clause AS-unit and
  // error-free, with 1 clause.
  f.push_back(field("as_unit", "AS-unit", "boolean",
                    "ASUN: the label begins with e or E, so the item is an AS-unit."));
  f.push_back(field("clause_unit", "clause AS-unit", "boolean",
                    "ASUN: the label is longer than one character (flag Y)."));
  f.push_back(field("error_free", "error-free", "boolean",
                    "ASUN: the label holds - (counted as error-free)."));
  f.push_back(field("with_errors", "with errors", "boolean",
                    "ASUN: the label holds + (counted as with errors)."));
  // A final 0 is a value of 0, not N/A; LabelledItem::clauses keeps the two apart as 0 and -1.
  f.push_back(field("clauses", "clauses", "integer",
                    "ASUN: the value of the label's final digit, added to the clause count; "
                    "N/A when the label does not end in a digit."));
  f.push_back(field("sentence", "sentence", "boolean", "SENT: the label counts as a sentence."));
  f.push_back(field("spoken", "spoken", "boolean",
                    "SYLL: the point lies in a sounding stretch: a counted syllable."));
  f.push_back(field("disfluent", "in a disfluency", "boolean",
                    "SYLL: the point lies in a DYSF interval with a code: not effective."));
  f.push_back(field("slip", "likely slips", "string",
                    "The kinds of likely annotation slip found on the item, joined by \"; \"; "
                    "empty for none."));
  // This pass comes after the last push_back so that it reaches all boolean columns. It replaces
  // the properties, so any set earlier on such a column would be lost.
  for (SchemaField& column : f) {
    if (column.type == "boolean") {
      column.properties = {{"trueValues", "true"}, {"falseValues", "false"}};
    }
  }
  // The index starts again in each tier, so a row is identified only by all three columns.
  schema.primaryKey = {"file", "tier", "index"};
  return schema;
}

std::string tableSchemaJson(const TableSchema& schema) {
  std::string out = "{\n";
  // The generator line must directly follow the opening brace line, because isCodebookSchema
  // compares exactly these bytes.
  out += kGeneratorLine;
  out += '\n';
  appendProperty(out, "  ", "title", schema.title, true);
  appendProperty(out, "  ", "description", schema.description, true);
  out += "  \"fields\": [\n";
  for (std::size_t i = 0; i < schema.fields.size(); ++i) {
    const SchemaField& f = schema.fields[i];
    out += "    {\n";
    appendProperty(out, "      ", "name", f.name, true);
    appendProperty(out, "      ", "title", f.title, true);
    appendProperty(out, "      ", "type", f.type, true);
    for (const auto& [name, text] : f.properties) {
      // These two are written as lists of one text, as in "trueValues": ["true"].
      if (name == "trueValues" || name == "falseValues") {
        out += "      ";
        appendJsonString(out, name);
        out += ": ";
        appendStringList(out, {text});
        // The comma needs no condition, since the description always follows as the field's last
        // property.
        out += ",\n";
      } else {
        appendProperty(out, "      ", name, text, true);
      }
    }
    // An empty enum would admit no value at all, so the constraint is left out for columns without
    // a list.
    if (!f.allowed.empty()) {
      out += "      \"constraints\": {\"enum\": ";
      appendStringList(out, f.allowed);
      out += "},\n";
    }
    appendProperty(out, "      ", "description", f.description, false);
    out += i + 1 < schema.fields.size() ? "    },\n" : "    }\n";
  }
  // The line is left open because only the next step decides whether a comma follows. With N/A as
  // the one missing value, an empty cell stays an empty text, which category, codes and slip use
  // for "none".
  out += "  ],\n  \"missingValues\": [\"N/A\"]";
  if (!schema.primaryKey.empty()) {
    out += ",\n  \"primaryKey\": ";
    appendStringList(out, schema.primaryKey);
  }
  out += "\n}\n";
  return out;
}

// The first test guarantees two characters, so substr(2) cannot throw. A start shorter than the
// generator line gives false, and so does a file with CR LF line ends. Changing kGeneratorLine
// makes schemas written before the change unrecognised.
bool isCodebookSchema(std::string_view start) {
  return start.starts_with("{\n") && start.substr(2).starts_with(kGeneratorLine);
}

}  // namespace fluency
