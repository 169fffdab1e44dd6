// SPDX-License-Identifier: MIT
#include "batch/batch_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"
#include "batch/folder_check.h"
#include "batch/in_order.h"
#include "common/file_access.h"
#include "common/number_format.h"

namespace fluency {

namespace {

constexpr std::string_view kDataSuffix = ".TextGrid";

/// The diagnostic "what path: why" about the folder or the table.
Diagnostic folderProblem(std::string_view what, const std::string& path, std::string_view why) {
  std::string text(what);
  text += ' ';
  text += path;
  text += ": ";
  text += why;
  return {{}, 0, std::move(text)};
}

/// Where the run's diagnostics go: each is written to the log once, as one line, and handed
/// to the observer.
class RunReporter {
 public:
  RunReporter(MessageLog& log, RunObserver* observer) : log_(log), observer_(observer) {}

  /// The run cannot go on: its folder or table cannot be used.
  RunOutcome stop(const Diagnostic& why) {
    showDiagnostic(log_, why);
    if (observer_ != nullptr) observer_->stopped(why);
    return RunOutcome::FolderUnusable;
  }

  void fileFailed(std::string_view name, const Diagnostic& why) {
    showDiagnostic(log_, why);
    if (observer_ != nullptr) observer_->failed(name, why);
  }

  bool observed() const { return observer_ != nullptr; }

  void fileAnalysed(const FileAnalysis& analysis, std::unique_ptr<RunObserver::Note> note) {
    if (observer_ != nullptr) observer_->analysed(analysis, std::move(note));
  }

 private:
  MessageLog& log_;
  RunObserver* observer_;
};

/// "measures.csv" from its opening to its closing; every line is flushed as it is written so
/// that a full disk shows at the line it hits, and the rows before it stay.
class ResultsTable {
 public:
  explicit ResultsTable(std::string path) : path_(std::move(path)) {}
  ResultsTable(const ResultsTable&) = delete;
  ResultsTable& operator=(const ResultsTable&) = delete;
  ~ResultsTable() {
    if (file_ != nullptr) std::fclose(file_);
  }

  /// Opens the table as judged by judgeTable: created anew, or the judged file emptied.
  Result<void> open(const Entry& judged) {
    Result<std::FILE*> file = openJudgedForWriting(path_, judged);
    if (!file) return folderProblem("Cannot create the results table", path_, file.failure().text);
    file_ = *file;
    return {};
  }

  Result<void> writeLine(std::string_view line) {
    std::string text(line);
    text += kTableLineEnd;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
      return writeFailure();
    }
    return {};
  }

  Result<void> close() {
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) return writeFailure();
    return {};
  }

 private:
  Diagnostic writeFailure() const {
    const int error = errno;
    return folderProblem("Cannot write the results table", path_,
                         error != 0 ? std::strerror(error) : "write failed");
  }

  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace

Result<std::vector<std::string>> listDataFiles(const std::string& folder) {
  Result<std::vector<std::string>> names = listFolder(folder);
  if (!names) return folderProblem("Cannot list the data folder", folder, names.failure().text);
  std::erase_if(*names, [](const std::string& name) { return !isDataFileName(name); });
  return names;
}

namespace {

/// The table's judgement: what stands at path, or the run's diagnostic of why it must not be
/// replaced. A file whose first line is not the table's heading was not written by this
/// program; an empty file holds nothing to lose.
Result<Entry> judgeTablePath(const std::string& path) {
  const std::string heading = measuresHeading();
  Result<Entry> judged = mayReplaceFile(
      path,
      [&heading](std::string_view start) {
        std::string_view firstLine = start.substr(0, start.find('\n'));
        if (firstLine.ends_with('\r')) firstLine.remove_suffix(1);
        return firstLine == heading;
      },
      "this measures.csv was not written by Talvex Calculator (its first line is not the "
      "table's heading); move or rename it, then run again");
  if (!judged) return folderProblem("Not replacing", path, judged.failure().text);
  return judged;
}

/// The lists of the last analysis that a thread let go, emptied: they keep their memory for the
/// next file, so that a run that keeps its analyses does not take, fault in and give back fresh
/// memory for every file.
struct SpareLists {
  TierItems items;
  MeasureDetails details;
};
thread_local SpareLists spareLists;

/// Gives into the memory of from's lists, emptied; what into held goes, and from is left empty.
template <typename T>
void takeList(std::vector<T>& into, std::vector<T>& from) {
  from.clear();
  into = std::move(from);
}

void takeLists(TierItems& items, MeasureDetails& details, TierItems& fromItems,
               MeasureDetails& fromDetails) {
  takeList(items.SYLL, fromItems.SYLL);
  takeList(items.PAUS, fromItems.PAUS);
  takeList(items.ASUN, fromItems.ASUN);
  takeList(items.DYSF, fromItems.DYSF);
  takeList(items.SENT, fromItems.SENT);
  takeList(details.spoken, fromDetails.spoken);
  takeList(details.disfluent, fromDetails.disfluent);
  takeList(details.inPause, fromDetails.inPause);
  takeList(details.placement, fromDetails.placement);
  takeList(details.unit, fromDetails.unit);
}

/// An analysis's lists, with the memory of the thread's spare ones.
void takeSpareLists(TierItems& items, MeasureDetails& details) {
  takeLists(items, details, spareLists.items, spareLists.details);
}

/// Keeps the lists of an analysis let go as the thread's spare ones, but for a long recording's.
void keepSpareLists(FileAnalysis& analysis) {
  constexpr std::size_t kMostSpareItems = 50'000;
  const TierItems& items = analysis.items;
  if (items.SYLL.capacity() + items.PAUS.capacity() + items.ASUN.capacity() +
          items.DYSF.capacity() + items.SENT.capacity() > kMostSpareItems) {
    return;
  }
  takeLists(spareLists.items, spareLists.details, analysis.items, analysis.details);
}

/// A file's result with what the observer prepared of it, made on any thread; the run's thread
/// commits it in listing order.
struct PreparedResult {
  FileResult result;
  std::unique_ptr<RunObserver::Note> note;
};

PreparedResult prepareFile(const std::string& path, std::string_view name,
                           const RunObserver* observer, IdentifierForm form) {
  const bool keep = observer != nullptr && observer->keepsAnalyses();
  PreparedResult prepared{analyseDataFile(path, name, keep, form), nullptr};
  FileResult& result = prepared.result;
  if (keep && result && result->analysis) {
    try {
      prepared.note = observer->prepare(*result->analysis);
      // Freed here, on the thread that made it, rather than on the run's thread in its turn.
      if (!observer->needsAnalysisInTurn(prepared.note.get())) {
        keepSpareLists(*result->analysis);
        result->analysis.reset();
      }
    } catch (const std::exception& e) {
      result = notAnalysed(name, e);
    }
  }
  return prepared;
}

/// Commits one file's result in its turn, after its progress line: the diagnostic or the
/// observer's call. Gives the row text, or the failure the log now holds. An observer that
/// cannot take the file fails it, as a file that cannot be analysed: one diagnostic in the log.
Result<std::string> commitFile(std::string_view name, PreparedResult& prepared, RunReporter& run) {
  FileResult& result = prepared.result;
  if (!result) {
    run.fileFailed(name, result.failure());
    return result.failure();
  }
  if (run.observed()) {
    try {
      if (result->analysis) {
        run.fileAnalysed(*result->analysis, std::move(prepared.note));
      } else {
        FileAnalysis named;
        named.name = std::string(name);
        run.fileAnalysed(named, std::move(prepared.note));
      }
    } catch (const std::exception& e) {
      const Diagnostic why = notAnalysed(name, e);
      run.fileFailed(name, why);
      return why;
    }
  }
  return std::move(result->row);
}

}  // namespace

Result<void> judgeTable(const std::string& folder) {
  const std::string tablePath = entryPath(folder, kTableName);
  const Result<Entry> judged = judgeTablePath(tablePath);
  if (!judged) return judged.failure();
  if (const Result<void> writable = mayWriteWithoutWriting(tablePath, *judged); !writable) {
    return folderProblem("Cannot create the results table", tablePath, writable.failure().text);
  }
  return {};
}

Diagnostic notAnalysed(std::string_view name, const std::exception& e) {
  return {std::string(name), 0, std::string("could not be analysed (") + e.what() + ")"};
}

bool isDataFileName(std::string_view name) {
  return name.size() >= kDataSuffix.size() &&
         name.substr(name.size() - kDataSuffix.size()) == kDataSuffix && name[0] != '.';
}

std::unique_ptr<RunObserver::Note> RunObserver::prepare(const FileAnalysis&) const {
  return nullptr;
}

std::string measuresHeading() {
  std::string heading = "Subj";
  for (const std::string_view title : measureTitles()) {
    heading += ',';
    heading += title;
  }
  return heading;
}

std::string_view fileStem(std::string_view fileName) {
  const std::size_t firstNonDot = fileName.find_first_not_of('.');
  const std::size_t lastDot = fileName.rfind('.');
  if (firstNonDot != std::string_view::npos && lastDot != std::string_view::npos &&
      lastDot > firstNonDot) {
    return fileName.substr(0, lastDot);
  }
  return fileName;
}

std::string plainIdentifierCell(std::string_view fileName) {
  std::string stem(fileStem(fileName));
  std::replace(stem.begin(), stem.end(), '\r', ' ');
  std::replace(stem.begin(), stem.end(), '\n', ' ');
  if (stem.find_first_of(",\"") == std::string::npos) return stem;
  std::string cell = "\"";
  for (const char c : stem) {
    if (c == '"') cell += '"';
    cell += c;
  }
  cell += '"';
  return cell;
}

std::string identifierCell(std::string_view fileName) {
  const std::string_view stem = fileStem(fileName);
  // A double quote inside the stem is doubled twice (once for the formula's string, once for
  // the CSV field), and a line end becomes a blank: a file name can neither break the row's
  // quoting nor put a formula of its own into a spreadsheet.
  std::string cell = "\"=\"\"";
  for (const char c : stem) {
    if (c == '"') {
      cell += "\"\"\"\"";
    } else if (c == '\r' || c == '\n') {
      cell += ' ';
    } else {
      cell += c;
    }
  }
  cell += "\"\"\"";
  return cell;
}

FileResult analyseDataFile(const std::string& path, std::string_view name, bool keepAnalysis,
                           IdentifierForm form) {
  try {
    // The items and the judgements are gathered only when asked for.
    TierItems items;
    MeasureDetails details;
    if (keepAnalysis) takeSpareLists(items, details);
    Result<TierContents> tiers = readTiers(path, keepAnalysis ? &items : nullptr);
    if (!tiers) return tiers.failure();
    Result<Measures> measures = computeMeasures(*tiers, keepAnalysis ? &details : nullptr);
    if (!measures) return measures.failure();
    // A name that is not plain text (bytes of no UTF-8 character, control characters) goes into
    // the table in its displayed form, as the log shows it.
    const std::optional<std::string> tableName = toTableEncoding(displayName(name));
    if (!tableName) {
      return Diagnostic{std::string(name), 0,
                        "the name holds a character that the table's encoding cannot represent; "
                        "rename the file"};
    }
    AnalysedFile result;
    result.row = form == IdentifierForm::plain ? plainIdentifierCell(*tableName)
                                               : identifierCell(*tableName);
    for (const MeasureValue& value : *measures) {
      result.row += ',';
      result.row += formatValue(value);
    }
    if (keepAnalysis) {
      result.analysis = FileAnalysis{std::string(name), std::move(items), std::move(*tiers),
                                     std::move(details), *measures};
    }
    return result;
  } catch (const std::exception& e) {
    return notAnalysed(name, e);
  }
}

RunOutcome runFolder(const std::string& folder, MessageLog& log, RunObserver* observer,
                     unsigned workers, const StopRequest* stop, IdentifierForm form) {
  RunReporter run(log, observer);
  try {
    if (const Result<void> usable = usableFolder(folder); !usable) {
      return run.stop(usable.failure());
    }

    const std::string tablePath = entryPath(folder, kTableName);
    const Result<Entry> judged = judgeTablePath(tablePath);
    if (!judged) return run.stop(judged.failure());

    // The folder is listed before the table is created, so that the files are being analysed
    // on the other threads while the table replaces an earlier one (freeing a large one takes
    // a while). What the run shows comes in its order all the same: the table's problems, then
    // the listing's, then the files. The table never ends in ".TextGrid", so its entry changes
    // nothing of what the listing keeps.
    const auto names = listDataFiles(folder);
    ResultsTable table(tablePath);
    // The table with its heading, and the listing told; the stop when one of them fails.
    const auto startTable = [&]() -> std::optional<RunOutcome> {
      if (const Result<void> opened = table.open(*judged); !opened) {
        return run.stop(opened.failure());
      }
      if (const Result<void> written = table.writeLine(measuresHeading()); !written) {
        return run.stop(written.failure());
      }
      if (!names) return run.stop(names.failure());
      if (observer != nullptr) observer->listed(*names);
      return std::nullopt;
    };
    if (!names || names->empty()) {
      if (auto stopped = startTable()) return *stopped;
      if (const Result<void> closed = table.close(); !closed) return run.stop(closed.failure());
      log.appendPlain(kNoDataFileText);
      return RunOutcome::NoDataFile;
    }

    RunOutcome outcome = RunOutcome::AllAnalysed;
    // After a file's diagnostic or the observer's call: its row, or the stop.
    const auto keepRow = [&](const Result<std::string>& row) {
      if (!row) {
        outcome = RunOutcome::FileFailed;
        return false;
      }
      if (const Result<void> written = table.writeLine(*row); !written) {
        outcome = run.stop(written.failure());
        return false;
      }
      return true;
    };
    // Files are analysed ahead on every thread; each is committed in its turn, with its
    // progress line, exactly as one thread taking each file in its turn would write it. With
    // one thread each file's progress line is shown before it is read.
    const unsigned threads = threadsFor(names->size(), workers);
    bool stoppedEarly = false;
    runInOrder<PreparedResult>(
        names->size(), threads, kAheadPerThread * threads,
        [&] {
          const std::optional<RunOutcome> stopped = startTable();
          if (stopped) outcome = *stopped;
          return !stopped;
        },
        [&](std::size_t i) {
          if (threads == 1) showProgress(log, (*names)[i]);
          return prepareFile(entryPath(folder, (*names)[i]), (*names)[i], observer, form);
        },
        [&](std::size_t i, PreparedResult prepared) {
          if (threads > 1) showProgress(log, (*names)[i]);
          if (!keepRow(commitFile((*names)[i], prepared, run))) return false;
          // A stop asked for meanwhile ends the run with this file; what the other threads made
          // ahead is dropped.
          stoppedEarly = i + 1 < names->size() && stop != nullptr && stop->requested();
          return !stoppedEarly;
        });
    if (outcome == RunOutcome::FolderUnusable) return outcome;
    if (const Result<void> closed = table.close(); !closed) return run.stop(closed.failure());
    if (stoppedEarly) return outcome;
    log.appendPlain("All done.");
    return outcome;
  } catch (const std::exception& e) {
    return run.stop(folderProblem("The run over", folder, std::string("stopped: ") + e.what()));
  }
}

}  // namespace fluency
