// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "batch/batch_run.h"
#include "common/diagnostic.h"
#include "common/message_log.h"

namespace fluency {

// The events table: one row per item of the five tiers of every analysed file, with what the
// reader, the measures and the slip finder made of it, for analyses by item (one row per
// pause, nested in files). A comma-separated UTF-8 text with the tables' line ends; a
// column that does not apply to an item's tier holds N/A, as measures.csv writes a quotient
// without a denominator. Summed over its rows, it gives the table's counts and sums back.

/// The events table's columns, in order.
inline constexpr std::array<std::string_view, 21> kEventColumns = {
    "file",        "tier",        "index",      "line",        "start",    "end",
    "duration",    "label",       "category",   "placement",   "unit",     "codes",
    "as_unit",     "clause_unit", "error_free", "with_errors", "clauses",  "sentence",
    "spoken",      "disfluent",   "slip"};

/// The heading line of the events table, without a line end.
std::string eventsHeading();

/// True when start, the first bytes of a file, is an events table that this program wrote.
bool isEventsTable(std::string_view start);

/// Where rows go as they are made, a piece at a time.
using EventRowSink = std::function<void(std::string_view rows)>;

/// Appends the rows of one analysed file to out, each ending in the tables' line end: its
/// SYLL, PAUS, ASUN, DYSF and SENT items in that order, each tier in file order. With spill
/// given, out is handed to it and emptied whenever it has grown past 64 KB, so that the rows
/// of a long recording need not be held at once.
void appendEventRows(std::string& out, const FileAnalysis& analysis,
                     const EventRowSink& spill = {});

/// Fails with why the events table must not be written at path for a run over folder: the
/// refusals of every output beside the table (output_guard.h).
Result<void> mayWriteEventsTable(const std::string& path, const std::string& folder);

/// Follows a run and writes each analysed file's rows to an open file as the file's turn
/// comes, so that the table never has to be held whole. Another observer (the report) can
/// follow the same run through it.
///
/// The rows are written on a thread of the table's own, half a megabyte or more at a time, so
/// that the run's thread only hands them over.
class EventsTable final : public RunObserver {
 public:
  /// Writes the heading to file at once; also, when not null, is told of the run as well.
  EventsTable(std::FILE* file, RunObserver* also);
  EventsTable(const EventsTable&) = delete;
  EventsTable& operator=(const EventsTable&) = delete;
  /// Writes what is left, as finish does.
  ~EventsTable() override;

  void listed(const std::vector<std::string>& names) override;
  std::unique_ptr<Note> prepare(const FileAnalysis& analysis) const override;
  bool needsAnalysisInTurn(const Note* note) const override;
  void analysed(const FileAnalysis& analysis, std::unique_ptr<Note> note) override;
  void failed(std::string_view name, const Diagnostic& why) override;
  void stopped(const Diagnostic& why) override;

  /// Writes the rows handed over and not yet written, after which no more come; gives the
  /// system's text for the first write that failed, if one did.
  std::optional<std::string> finish();

 private:
  class Writer;
  std::unique_ptr<Writer> writer_;
  RunObserver* also_;
};

/// Runs the batch over folder as runFolder does (same log, same table, same outcome) and
/// writes the events table of the run to path, replacing it; also tells observer, when not
/// null. Fails without running when the table may not be written there (mayWriteEventsTable)
/// or cannot be created, and with why when writing it failed after the run.
Result<RunOutcome> runFolderWithEvents(const std::string& folder, const std::string& path,
                                       MessageLog& log, RunObserver* observer = nullptr,
                                       unsigned workers = 0, const StopRequest* stop = nullptr,
                                       IdentifierForm form = IdentifierForm::formula);

}  // namespace fluency
