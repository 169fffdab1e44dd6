// SPDX-License-Identifier: MIT
#include "batch/batch_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"
#include "batch/in_order.h"
#include "batch/real_text.h"
#include "common/file_access.h"

namespace fluency {

namespace {

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

constexpr std::string_view kTableName = "measures.csv";
constexpr std::string_view kDataSuffix = ".TextGrid";

bool isSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

bool isDataFileName(std::string_view name) {
  return name.size() >= kDataSuffix.size() &&
         name.substr(name.size() - kDataSuffix.size()) == kDataSuffix && name[0] != '.';
}

/// One diagnostic line: " what path: why".
void reportFolderProblem(MessageLog& log, std::string_view what, const std::string& path,
                         std::string_view why) {
  std::string subject(what);
  subject += ' ';
  subject += path;
  showProblem(log, subject, why);
}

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

  bool open(MessageLog& log) {
    file_ = openForWriting(path_);
    if (file_ == nullptr) {
      reportFolderProblem(log, "Cannot create the results table", path_, std::strerror(errno));
      return false;
    }
    return true;
  }

  bool writeLine(std::string_view line, MessageLog& log) {
    std::string text(line);
    text += kLineEnd;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
      return failWrite(log);
    }
    return true;
  }

  bool close(MessageLog& log) {
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) return failWrite(log);
    return true;
  }

 private:
  bool failWrite(MessageLog& log) {
    const int error = errno;
    reportFolderProblem(log, "Cannot write the results table", path_,
                        error != 0 ? std::strerror(error) : "write failed");
    return false;
  }

  std::string path_;
  std::FILE* file_ = nullptr;
};

/// The data file names of the folder, in the order of the platform's listing; nullopt after a
/// diagnostic naming the folder as shown when it cannot be listed.
std::optional<std::vector<std::string>> listDataFiles(const std::string& datadir,
                                                      const std::string& shown, MessageLog& log) {
  std::vector<std::string> names;
  const std::string error = listFolder(datadir, names);
  if (!error.empty()) {
    reportFolderProblem(log, "Cannot list the data folder", shown, error);
    return std::nullopt;
  }
  std::erase_if(names, [](const std::string& name) { return !isDataFileName(name); });
  return names;
}

/// The lines the per-file step wrote, held until its file's turn comes in the log.
class HeldLog final : public MessageLog {
 public:
  void appendLine(std::string_view text) override { pieces_.push_back({std::string(text), true}); }
  void appendPlain(std::string_view text) override { pieces_.push_back({std::string(text), false}); }
  void replay(MessageLog& log) const {
    for (const Piece& piece : pieces_) {
      if (piece.lineEnd) {
        log.appendLine(piece.text);
      } else {
        log.appendPlain(piece.text);
      }
    }
  }

 private:
  struct Piece {
    std::string text;
    bool lineEnd;
  };
  std::vector<Piece> pieces_;
};

/// What the analysis saw and gave, kept for an observer.
struct KeptAnalysis {
  TierItems items;
  MeasureDetails details;
  TierContents tiers;
  Measures measures;
};

/// What the per-file step made of one data file without touching the log, the table or the
/// observer, so that any thread can make it; the run's thread commits it in listing order.
struct FileResult {
  std::string row;                          ///< the row text, or ERRSTR
  HeldLog said;                             ///< the diagnostic, for a file that failed
  std::unique_ptr<KeptAnalysis> analysis;  ///< for an observer, when the file has its row
  std::unique_ptr<RunObserver::Note> note;  ///< what the observer prepared of it
};

FileResult analyseFile(const std::string& fn, std::string_view fn2, const RunObserver* observer) {
  const bool observed = observer != nullptr;
  FileResult result;
  result.row = ERRSTR;
  try {
    // The items and the judgements are gathered only for an observer.
    TierItems items;
    MeasureDetails details;
    std::optional<TierContents> tiers = readTiers(fn, result.said, observed ? &items : nullptr);
    if (!tiers) return result;
    const std::optional<Measures> measures =
        computeMeasures(*tiers, result.said, observed ? &details : nullptr);
    if (!measures) return result;
    const std::optional<std::string> tableName = toTableEncoding(std::string(fn2));
    if (!tableName) {
      showProblem(result.said, fn2,
                  "the name holds a character that the table's encoding cannot represent; "
                  "rename the file");
      return result;
    }
    std::string row = getID(*tableName);
    for (const MeasureValue& value : *measures) {
      row += ',';
      row += formatValue(value);
    }
    if (observed) {
      result.analysis = std::make_unique<KeptAnalysis>(
          KeptAnalysis{std::move(items), std::move(details), std::move(*tiers), *measures});
      const KeptAnalysis& kept = *result.analysis;
      result.note = observer->prepare({fn2, kept.items, kept.tiers, kept.details, kept.measures});
    }
    result.row = std::move(row);
  } catch (const std::exception& e) {
    result.row = ERRSTR;
    result.analysis.reset();
    result.note.reset();
    showProblem(result.said, fn2, std::string("could not be analysed (") + e.what() + ")");
  }
  return result;
}

/// Hands the observer what it follows of one file, after the file's lines are in the log.
/// Returns false when the file failed, or when the observer could not take it: then, as for a
/// file that cannot be analysed, one diagnostic in the log, and the observer hears of a failure.
bool tellObserver(RunObserver& observer, std::string_view name, FileResult& result,
                  MessageLog& log) {
  if (result.analysis != nullptr) {
    try {
      const KeptAnalysis& kept = *result.analysis;
      observer.analysed({name, kept.items, kept.tiers, kept.details, kept.measures},
                        std::move(result.note));
      return true;
    } catch (const std::exception& e) {
      showProblem(log, name, std::string("could not be analysed (") + e.what() + ")");
    }
  }
  observer.failed(name);
  return false;
}

/// Commits one file's result in its turn, after its progress line: the diagnostic, the
/// observer's call; then the row text, or ERRSTR when the file failed.
std::string commitFile(std::string_view name, FileResult& result, MessageLog& log,
                       RunObserver* observer) {
  result.said.replay(log);
  if (observer != nullptr && !tellObserver(*observer, name, result, log)) return std::string(ERRSTR);
  return std::move(result.row);
}

/// Results made ahead of the one the log waits for, per thread: enough to keep every thread
/// busy past a slow file, few enough that memory does not grow with the folder.
constexpr std::size_t kAheadPerThread = 16;

}  // namespace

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

std::string getID(std::string_view fn) {
  // The stem loses the last extension; leading dots start none.
  const std::size_t firstNonDot = fn.find_first_not_of('.');
  const std::size_t lastDot = fn.rfind('.');
  std::string_view stem = fn;
  if (firstNonDot != std::string_view::npos && lastDot != std::string_view::npos &&
      lastDot > firstNonDot) {
    stem = fn.substr(0, lastDot);
  }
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

std::string process_one_file(const std::string& fn, std::string_view fn2, MessageLog& log,
                             RunObserver* observer) {
  FileResult result = analyseFile(fn, fn2, observer);
  return commitFile(fn2, result, log, observer);
}

RunOutcome startproc(const std::string& datadir, MessageLog& log, RunObserver* observer,
                     unsigned workers, std::string_view folderName) {
  if (datadir.empty()) {
    showDebug(log, " No data folder chosen: choose your data folder with Browse first.");
    return RunOutcome::FolderUnusable;
  }
  const std::string shown = folderName.empty() ? datadir : std::string(folderName);
  try {
    // Judge the folder without its trailing separator: "file/" names no folder at all. Only
    // Windows takes "\\" as a separator; elsewhere it is part of the name.
    std::string folder = datadir;
    while (folder.size() > 1 && isSeparator(folder.back())) folder.pop_back();
    const PathKind kind = pathKind(folder);
    if (kind == PathKind::missing) {
      showDebug(log, std::string(" The data folder ").append(shown).append(" does not exist"));
      return RunOutcome::FolderUnusable;
    }
    if (kind != PathKind::folder) {
      showDebug(log, std::string(" The data folder ").append(shown).append(" is not a folder"));
      return RunOutcome::FolderUnusable;
    }

    ResultsTable table(datadir + std::string(kTableName));
    if (!table.open(log) || !table.writeLine(measuresHeading(), log)) {
      return RunOutcome::FolderUnusable;
    }
    const auto names = listDataFiles(datadir, shown, log);
    if (!names) return RunOutcome::FolderUnusable;
    if (observer != nullptr) observer->listed(*names);
    if (names->empty()) {
      if (!table.close(log)) return RunOutcome::FolderUnusable;
      log.appendPlain("No data file found. They must end with .TextGrid");
      return RunOutcome::NoDataFile;
    }

    RunOutcome outcome = RunOutcome::AllAnalysed;
    // After a file's lines and the observer's call: its row, or the stop.
    const auto keepRow = [&](const std::string& row) {
      if (row == ERRSTR) {
        outcome = RunOutcome::FileFailed;
        return false;
      }
      if (!table.writeLine(row, log)) {
        outcome = RunOutcome::FolderUnusable;
        return false;
      }
      return true;
    };
    const unsigned threads = threadsFor(names->size(), workers);
    if (threads == 1) {
      // One thread: each file in its turn, its progress line shown before it is read.
      for (const std::string& name : *names) {
        showProgress(log, name);
        if (!keepRow(process_one_file(datadir + name, name, log, observer))) break;
      }
    } else {
      // Files are analysed ahead on every thread; each is committed in its turn, with its
      // progress line, exactly as the loop above would have written it.
      runInOrder<FileResult>(
          names->size(), threads, kAheadPerThread * threads,
          [&](std::size_t i) {
            return analyseFile(datadir + (*names)[i], (*names)[i], observer);
          },
          [&](std::size_t i, FileResult result) {
            showProgress(log, (*names)[i]);
            return keepRow(commitFile((*names)[i], result, log, observer));
          });
    }
    if (outcome == RunOutcome::FolderUnusable) return outcome;
    if (!table.close(log)) return RunOutcome::FolderUnusable;
    log.appendPlain("All done.");
    return outcome;
  } catch (const std::exception& e) {
    reportFolderProblem(log, "The run over", shown, std::string("stopped: ") + e.what());
    return RunOutcome::FolderUnusable;
  }
}

}  // namespace fluency
