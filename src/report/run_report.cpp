// SPDX-License-Identifier: MIT
#include "report/run_report.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "analysis/speech_measures.h"
#include "batch/output_guard.h"
#include "common/file_access.h"
#include "report/json_writer_internal.h"
#include "report/page_assets.h"
#include "report/page_scheme.h"
#include "report/page_text.h"

namespace fluency::report {

namespace {

/// Slips listed per file; the rest are counted and stay marked on the timeline.
constexpr std::size_t kSlipsListed = 50;

/// The labels of one file, each kept once; items refer to them by index.
class LabelTable {
 public:
  // A new label gets the number of labels so far as its index; for a known one try_emplace changes
  // nothing and the old index comes back. The labels "e", "x", "e" give 0, 1, 0.
  int index(const std::string& label) {
    const auto [it, added] = indexes_.try_emplace(label, static_cast<int>(labels_.size()));
    if (added) labels_.push_back(&it->first);
    return it->second;
  }
  void appendJson(std::string& out) const {
    out += '[';
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      if (i > 0) out += ',';
      appendJsonString(out, *labels_[i]);
    }
    out += ']';
  }

 private:
  std::unordered_map<std::string, int> indexes_;
  // Point at the keys inside indexes_, which stay in place when the map grows. A copy of the table
  // would still point into the map it was copied from.
  std::vector<const std::string*> labels_;
};

/// The timeline data of one file: compact JSON that the page's script reads, with the codes
/// laid out as page_scheme.h says (the page reads the layouts from the scheme's data).
///   t: [start, end] of all items shown; L: the labels;
///   then under each tier's key (kTierTable): for the points, the time and flags of each; for
///   the intervals, the start, end, label and code of each;
///   kSyllableMarksKey: per syllable with a mark, its index and label;
///   kSlipMarksKey: per item the timeline marks as a likely slip, its tier, its index among
///   its tier's items here, and its kind.
/// Intervals with an empty label that count for nothing are left out.
std::string timelineJson(const FileReport& file) {
  LabelTable labels;
  double start = INFINITY;
  double end = -INFINITY;
  const auto span = [&](double itemStart, double itemEnd) {
    if (!std::isfinite(itemStart) || !std::isfinite(itemEnd)) return;
    start = std::min(start, itemStart);
    end = std::max(end, itemEnd);
  };
  std::string items;
  items += '"';
  items += tierInfo(AnnotationTier::SYLL).key;
  items += "\":";
  JsonWriter syllables(items);
  syllables.open('[');
  std::string marks = "[";
  for (std::size_t i = 0; i < file.syllables.size(); ++i) {
    const SyllableItem& s = file.syllables[i];
    syllables.number(s.time);
    syllables.integer((s.spoken ? itemCode::kSpoken : 0) |
                      (s.disfluent ? itemCode::kDisfluent : 0) |
                      (s.inPause ? itemCode::kInPause : 0));
    span(s.time, s.time);
    if (!s.label.empty()) {
      if (marks.size() > 1) marks += ',';
      marks += std::to_string(i) + ',' + std::to_string(labels.index(s.label));
    }
  }
  syllables.close(']');
  marks += ']';
  items += ",\"";
  items += kSyllableMarksKey;
  items += "\":" + marks;

  // Each item's index among its tier's items in the data; -1 where it is left out.
  std::array<std::vector<long long>, kTierTable.size()> shownAs;
  for (std::size_t i = 0; i < file.syllables.size(); ++i) {
    shownAs[schemeIndex(AnnotationTier::SYLL)].push_back(static_cast<long long>(i));
  }
  const auto intervals = [&](AnnotationTier tier, const auto& list, auto code, auto keep) {
    items += ",\"";
    items += tierInfo(tier).key;
    items += "\":";
    JsonWriter array(items);
    array.open('[');
    std::vector<long long>& shown = shownAs[schemeIndex(tier)];
    long long kept = 0;
    for (const auto& item : list) {
      shown.push_back(keep(item) ? kept++ : -1);
      if (shown.back() < 0) continue;
      array.number(item.start);
      array.number(item.end);
      array.integer(labels.index(item.label));
      array.integer(code(item));
      span(item.start, item.end);
    }
    array.close(']');
  };
  intervals(
      AnnotationTier::PAUS, file.pauses,
      [](const PauseItem& p) {
        long long code = 0;
        for (const CountedPause& c : p.counted) {
          code |= itemCode::pauseField(c.category, c.placement);
        }
        return code;
      },
      [](const PauseItem& p) { return !p.label.empty() || !p.counted.empty(); });
  intervals(
      AnnotationTier::ASUN, file.units,
      [](const UnitItem& u) -> long long {
        return u.asUnit ? (u.isClauseUnit ? itemCode::kClauseUnit : itemCode::kUnit) : itemCode::kNotUnit;
      },
      [](const UnitItem& u) { return !u.label.empty(); });
  intervals(
      AnnotationTier::DYSF, file.disfluencies,
      [](const DisfluencyItem& d) { return static_cast<long long>(d.codes); },
      [](const DisfluencyItem& d) { return !d.label.empty() || d.codes != 0; });
  intervals(
      AnnotationTier::SENT, file.sentences,
      [](const SentenceItem& s) -> long long { return s.counted ? itemCode::kSentence : 0; },
      [](const SentenceItem& s) { return !s.label.empty() && s.timesRead; });

  items += ",\"";
  items += kSlipMarksKey;
  items += "\":";
  JsonWriter slips(items);
  slips.open('[');
  for (const SlipMark& mark : file.marks) {
    const std::vector<long long>& shown = shownAs[schemeIndex(mark.tier)];
    if (mark.item >= shown.size() || shown[mark.item] < 0) continue;
    slips.integer(static_cast<long long>(schemeIndex(mark.tier)));
    slips.integer(shown[mark.item]);
    slips.integer(static_cast<long long>(schemeIndex(mark.kind)));
  }
  slips.close(']');

  if (!(start <= end)) {
    start = 0.0;
    end = 1.0;
  }
  std::string json = "{\"t\":[";
  appendNumber(json, start);
  json += ',';
  appendNumber(json, end);
  json += "],\"L\":";
  labels.appendJson(json);
  json += ',';
  json += items;
  json += '}';
  return json;
}

/// The file's row of the table as a JSON array: its name, then the 64 value texts.
void appendRow(std::string& out, const FileReport& file) {
  // The order of the cells is the order of the table's columns as schemeJson numbers them: name,
  // measures, slip count. The count is written as a string like the other cells.
  out += '[';
  appendJsonString(out, file.name);
  for (const std::string& value : file.values) {
    out += ',';
    appendJsonString(out, value);
  }
  out += ",\"" + std::to_string(file.slips.size()) + "\"]";
}

std::string_view outcomeText(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::AllAnalysed:
      return "Every data file was analysed.";
    case RunOutcome::FileFailed:
      return "The run stopped at a file that could not be analysed.";
    case RunOutcome::NoDataFile:
      return kNoDataFileText;
    case RunOutcome::FolderUnusable:
      return "The folder could not be used.";
  }
  return "";
}

}  // namespace

// ---- the pieces of the page

bool isReportPage(std::string_view start) {
  // Both marks come from the page's frame, so assets/page.html must keep them word for word, or
  // the pages written from it are no longer recognised. start must reach far enough into the file
  // to hold the generator tag.
  return start.starts_with("<!DOCTYPE html>") &&
         start.find("<meta name=\"generator\" content=\"Talvex Calculator\">") !=
             std::string_view::npos;
}

namespace {

/// The list of a file's likely slips.
std::string slipList(const FileReport& file) {
  std::string out = "<div class=\"slips\">";
  if (file.slips.empty()) {
    out += "<p class=\"noslip\">No likely annotation slips.</p>";
  } else {
    out += "<p>" + std::to_string(file.slips.size()) +
           (file.slips.size() == 1 ? " likely annotation slip" : " likely annotation slips") +
           " (click one to show it on the timeline):</p><ul>";
    // The sentence above gives the full count, while the list stops at kSlipsListed: with 53
    // slips, 50 are listed and the last line says "and 3 more".
    const std::size_t shown = std::min(file.slips.size(), kSlipsListed);
    for (std::size_t i = 0; i < shown; ++i) {
      const Slip& slip = file.slips[i];
      // The times need no escaping, since number() writes only the characters of a JSON number.
      out += "<li data-a=\"" + number(slip.start) + "\" data-b=\"" + number(slip.end) + "\">";
      appendHtml(out, slip.text);
      out += "</li>";
    }
    if (shown < file.slips.size()) {
      out += "<li class=\"more\">and " + std::to_string(file.slips.size() - shown) +
             " more, marked on the timeline</li>";
    }
    out += "</ul>";
  }
  out += "</div>\n";
  return out;
}

/// The section of the file named name, numbered index, around its slip list and timeline data.
std::string section(std::string_view name, std::size_t index, std::string_view slips,
                    std::string_view timeline) {
  // The number ties the parts together: "f" for the section, "tl" for the timeline's place and "d"
  // for its data. The links of slipSummary lead to the "f" ids.
  const std::string n = std::to_string(index);
  std::string out = "<section class=\"file\" id=\"f" + n + "\" data-i=\"" + n +
                    "\"><h2><span class=\"num\">" + n + ".</span> ";
  appendHtml(out, name);
  out += "<a href=\"#table\">back to the table</a></h2>\n<div class=\"tl\" id=\"tl" + n +
         "\" data-i=\"" + n +
         "\"><div class=\"tl-wait\">The timeline is drawn when it comes into view.</div></div>\n";
  // Slips and timeline go in as they are, so they must come ready for the page. slipList escapes
  // its texts, and appendJsonString writes < as an escape, so no label can end the script element
  // early.
  out += slips;
  out += "<script type=\"application/json\" id=\"d" + n + "\">";
  out += timeline;
  out += "</script></section>\n";
  return out;
}

/// Everything of a file's part of the page that does not depend on its place in the run.
struct PreparedFile final : RunObserver::Note {
  std::string name;
  std::string row;
  std::string slips;
  std::string timeline;
  // The braces set every count to zero; prepare only adds to them.
  SlipCounts slipCounts{};
};

}  // namespace

// Gives the same markup as prepare followed by analysed, for a caller that chooses the index
// itself.
std::string fileSection(const FileReport& file, std::size_t index) {
  return section(file.name, index, slipList(file), timelineJson(file));
}

// ---- the report

RunReport::RunReport(std::string folder) : folder_(validUtf8(folder)), dataFolder_(std::move(folder)) {}

// The names must come in the order in which the run takes the files, since finish uses the number
// of files reached as a position in this list.
void RunReport::listed(const std::vector<std::string>& names) {
  listed_.clear();
  listed_.reserve(names.size());
  for (const std::string& name : names) listed_.push_back(validUtf8(name));
}

// Does the costly part for one file and reads no member of the report. The file's number is not
// known yet, so the section itself is put together in analysed.
std::unique_ptr<RunObserver::Note> RunReport::prepare(const FileAnalysis& analysis) const {
  const FileReport file = describeFile(analysis);
  auto prepared = std::make_unique<PreparedFile>();
  prepared->name = file.name;
  appendRow(prepared->row, file);
  prepared->slips = slipList(file);
  prepared->timeline = timelineJson(file);
  // The value of the kind is the place in the counts; slipSummary reads them back the same way.
  for (const Slip& slip : file.slips) ++prepared->slipCounts[static_cast<std::size_t>(slip.kind)];
  return prepared;
}

// Files must arrive in the order of the listing: the number of a section and the rows of the table
// follow the order of these calls.
void RunReport::analysed(const FileAnalysis& analysis, std::unique_ptr<Note> note) {
  ++reached_;
  // The cast gives null both for a missing note and for one of another type. In either case the
  // parts are made here, so the static_cast below holds.
  if (dynamic_cast<PreparedFile*>(note.get()) == nullptr) note = prepare(analysis);
  PreparedFile& file = static_cast<PreparedFile&>(*note);
  const std::size_t index = files_.size() + 1;
  // Has to come before the next line, which moves the name out of the note.
  std::string text = section(file.name, index, file.slips, file.timeline);
  files_.push_back({std::move(file.name), std::move(file.row), std::move(text), file.slipCounts});
}

void RunReport::skipped(const std::vector<SkippedName>& names) {
  skipped_.clear();
  for (const SkippedName& name : names) skipped_.push_back({validUtf8(name.name), validUtf8(name.why)});
}

void RunReport::failed(std::string_view name, const Diagnostic& why) {
  // The failed file counts as reached, so the list of files never reached starts with the one
  // after it.
  ++reached_;
  failedFiles_.push_back({validUtf8(name), validUtf8(diagnosticLine(why))});
}

// Kept until the page is written; notice shows it only when the outcome is FolderUnusable.
void RunReport::stopped(const Diagnostic& why) { runMessage_ = validUtf8(diagnosticLine(why)); }

void RunReport::finish(RunOutcome outcome) {
  finished_ = true;
  outcome_ = outcome;
  // The observer hears of every file the run goes through, in the order of the listing.
  if (reached_ < listed_.size()) {
    // With five names listed, two analysed and the third failed, reached_ is 3 and the last two
    // names are kept. The test above also covers a run that never gave a listing, where there is
    // nothing to copy.
    notReached_.assign(listed_.begin() + static_cast<std::ptrdiff_t>(reached_), listed_.end());
  }
}

template <typename Sink>
void RunReport::writePage(Sink&& sink) const {
  walkFrame(pageFrame(), sink, [&](std::string_view slot) {
    std::string out;
    if (slot == "folder") {
      appendHtml(out, folder_);
    } else if (slot == "style") {
      sink(pageStyle());
    } else if (slot == "scheme") {
      out = schemeJson();
    } else if (slot == "script") {
      sink(pageScript());
    } else if (slot == "files") {
      out = std::to_string(files_.size());
    } else if (slot == "summary") {
      out = std::to_string(files_.size()) +
            (files_.size() == 1 ? " file analysed. " : " files analysed. ");
      if (finished_) out += outcomeText(outcome_);
    } else if (slot == "titles") {
      for (const std::string_view title : measureTitles()) {
        out += "<th scope=\"col\">";
        appendHtml(out, title);
        out += "</th>";
      }
      out += "<th scope=\"col\">";
      out += kSlipColumnTitle;
      out += "</th>";
    } else if (slot == "slips") {
      out = slipSummary();
    } else if (slot == "skipped") {
      out = skippedList();
    } else if (slot == "rows") {
      for (std::size_t i = 0; i < files_.size(); ++i) {
        sink(i == 0 ? "\n" : ",\n");
        sink(files_[i].row);
      }
    } else if (slot == "notice") {
      out = notice();
    } else if (slot == "sections") {
      for (const KeptFile& file : files_) sink(file.section);
    } else {
      out = schemeSlot(slot);
    }
    if (!out.empty()) sink(out);
  });
}

// Chooses at most one notice. A failed file comes first, whatever the outcome says, then an
// unusable folder, then a folder without data files. The text is empty when every file was
// analysed or when the run has neither failed at a file nor finished.
std::string RunReport::notice() const {
  std::string out;
  const auto filesText = [](std::size_t n) {
    return std::to_string(n) + (n == 1 ? " file" : " files");
  };
  if (!failedFiles_.empty()) {
    const FailedFile& failed = failedFiles_.front();
    out += "<div class=\"notice\" id=\"stopped\"><p><b>The run stopped at ";
    appendHtml(out, failed.name);
    out += "</b>, which could not be analysed";
    if (!failed.diagnostic.empty()) {
      out += ": <code>";
      appendHtml(out, failed.diagnostic);
      out += "</code>";
    }
    out += "</p>\n<p>The table holds the ";
    out += filesText(files_.size());
    out += " analysed before it. ";
    // notReached_ is filled by finish alone, so the list of names is complete only after that
    // call.
    if (notReached_.empty()) {
      out += "No file came after it.</p>\n";
    } else {
      if (notReached_.size() == 1) {
        out += "The run never reached this file, which has";
      } else {
        out += "The run never reached these ";
        out += filesText(notReached_.size());
        out += ", which have";
      }
      out += " no row either (in the order the run takes them):</p>\n<ol id=\"unreached\">";
      for (const std::string& name : notReached_) {
        out += "<li>";
        appendHtml(out, name);
        out += "</li>";
      }
      out += "</ol>\n";
    }
    out +=
        "<p>Correct the file, or move it out of the folder, and run again: every run writes "
        "measures.csv anew, over all the files.</p></div>\n";
  } else if (finished_ && outcome_ == RunOutcome::FolderUnusable) {
    out += "<div class=\"notice\" id=\"unusable\"><p><b>The folder could not be used</b>";
    std::string_view message = runMessage_;
    // Shortens only the view; runMessage_ keeps its text.
    if (message.starts_with(' ')) message.remove_prefix(1);
    if (!message.empty()) {
      out += ": <code>";
      appendHtml(out, message);
      out += "</code>";
    }
    out += "</p>\n<p>";
    out += files_.empty() ? "No file was analysed, so this page holds no table."
                          : "The run ended there; the table holds the files analysed before.";
    if (!notReached_.empty()) {
      out += ' ';
      out += filesText(notReached_.size());
      out += " of the folder were not reached.";
    }
    out += "</p></div>\n";
  } else if (finished_ && outcome_ == RunOutcome::NoDataFile) {
    out +=
        "<div class=\"notice\" id=\"nodata\"><p><b>No data file found.</b> The folder holds no "
        "file whose name ends in .TextGrid (and does not begin with a dot), so this page holds "
        "no table; measures.csv holds the heading alone.</p></div>\n";
  }
  return out;
}

// Adds up the counts kept with each file, then writes one table row per slip kind that occurs, in
// the order of kSlipKinds.
std::string RunReport::slipSummary() const {
  std::size_t total = 0;
  std::size_t files = 0;
  for (const KeptFile& file : files_) {
    std::size_t n = 0;
    for (const std::size_t count : file.slipCounts) n += count;
    total += n;
    if (n > 0) ++files;
  }
  // Without an analysed file, a line saying that there are no slips would mislead, so the slot
  // stays empty.
  if (files_.empty()) return {};
  std::string out = "<div id=\"slipsummary\"><h2>Likely annotation slips</h2>";
  if (total == 0) return out + "<p class=\"noslip\">No likely annotation slips in any file.</p></div>\n";
  out += "<p>" + std::to_string(total) + (total == 1 ? " likely slip in " : " likely slips in ") +
         std::to_string(files) + (files == 1 ? " file" : " files") +
         ", by kind (click a file for its timeline and its list):</p><table><thead><tr><th "
         "scope=\"col\">Kind</th><th scope=\"col\">Example</th><th scope=\"col\">Slips</th><th "
         "scope=\"col\">Files (slips)</th></tr></thead><tbody>";
  constexpr std::size_t kFilesNamed = 100;
  for (const SlipKindInfo& kind : kSlipKinds) {
    const auto k = static_cast<std::size_t>(kind.kind);
    std::size_t count = 0;
    std::string links;
    std::size_t named = 0;
    std::size_t unnamed = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const std::size_t n = files_[i].slipCounts[k];
      if (n == 0) continue;
      // Added before the limit is tested, so the Slips cell counts every file. With 130 files of
      // one kind, 100 get a link and the other 30 are only counted.
      count += n;
      if (named == kFilesNamed) {
        ++unnamed;
        continue;
      }
      ++named;
      // files_ counts from 0 and the sections from 1, as analysed numbers them, hence i + 1.
      links += "<a href=\"#f" + std::to_string(i + 1) + "\">";
      appendHtml(links, files_[i].name);
      links += "</a>(" + std::to_string(n) + ") ";
    }
    if (count == 0) continue;
    if (unnamed > 0) links += "and " + std::to_string(unnamed) + " more files";
    out += "<tr data-kind=\"" + std::string(kind.name) + "\"><td>";
    appendHtml(out, kind.name);
    out += "</td><td>";
    appendHtml(out, kind.example);
    out += "</td><td class=\"n\">" + std::to_string(count) + "</td><td>" + links + "</td></tr>";
  }
  return out + "</tbody></table><p class=\"hint\">The Likely slips column of the table sorts the "
               "files by their count.</p></div>\n";
}

std::string RunReport::skippedList() const {
  if (skipped_.empty()) return {};
  std::string out = "<div class=\"notice\" id=\"skipped\"><p><b>";
  out += std::to_string(skipped_.size());
  out += skipped_.size() == 1 ? " name was skipped by the run although it looks"
                              : " names were skipped by the run although they look";
  out += " like data:</b></p><ul>";
  for (const SkippedName& name : skipped_) {
    out += "<li><code>";
    // validUtf8 mended only the encoding when the name was stored; it may still hold characters
    // such as < or &.
    appendHtml(out, name.name);
    out += "</code>: ";
    appendHtml(out, name.why);
    out += "</li>";
  }
  return out + "</ul></div>\n";
}

std::string RunReport::page() const {
  std::string text;
  writePage([&](std::string_view piece) { text += piece; });
  return text;
}

Result<void> RunReport::write(const std::string& path) const {
  // dataFolder_ holds the folder as it was given. folder_ would not do here: bytes that are not
  // valid UTF-8 were replaced in it, so it may no longer name the folder.
  return writeOutput(path, {dataFolder_}, isReportPage,
                     [this](std::FILE* file) { return writeTo(file); });
}

Result<void> RunReport::writeTo(std::FILE* file) const {
  bool ok = true;
  int error = 0;
  writePage([&](std::string_view piece) {
    // walkFrame cannot be stopped halfway, so after a failed write the remaining pieces are
    // dropped. This also keeps the first error from being replaced by a later one.
    if (!ok) return;
    // A short write need not set errno. Clearing it first keeps an old value from being reported
    // as the cause; if it stays 0, the message is "write failed".
    errno = 0;
    if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
      ok = false;
      error = errno;
    }
  });
  if (ok) return {};
  return failureText(error != 0 ? std::strerror(error) : "write failed");
}

}  // namespace fluency::report
