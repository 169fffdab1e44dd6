// SPDX-License-Identifier: MIT
#include "batch/events_table.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "analysis/annotation_slips.h"
#include "batch/output_guard.h"
#include "common/file_access.h"
#include "common/number_format.h"

namespace fluency {

namespace {

constexpr std::string_view kNotApplicable = "N/A";

/// A cell of free text (a name, a label), quoted where a comma, a double quote or a line end
/// in it would otherwise break the row.
void appendText(std::string& out, std::string_view text) {
  bool plain = true;
  for (const char c : text) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
  if (plain) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

/// The text of the time written last.
struct TimeText {
  double value = 0.0;
  std::string text;
};

/// One row in the making: cells are added in column order, each after a comma but the first.
class Row {
 public:
  explicit Row(std::string& out) : out_(out) {}
  void text(std::string_view text) {
    comma();
    appendText(out_, text);
  }
  void plain(std::string_view text) {
    comma();
    out_ += text;
  }
  void number(std::size_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    plain(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  void real(double value) {
    comma();
    appendReal(out_, value);
  }
  void flag(bool value) { plain(value ? "true" : "false"); }
  /// N/A for each of count cells (never the first).
  void none(std::size_t count = 1) {
    static constexpr std::string_view kCells = ",N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A";
    static_assert(kCells.size() == 12 * (kNotApplicable.size() + 1));
    first_ = false;
    out_ += kCells.substr(0, count * (kNotApplicable.size() + 1));
  }
  /// A time; the text of the last time written is kept, since an interval mostly starts where
  /// the one before it ends and a point's start is its end.
  void time(double value, TimeText& last) {
    comma();
    if (last.text.empty() || std::bit_cast<std::uint64_t>(value) !=
                                 std::bit_cast<std::uint64_t>(last.value)) {
      last.value = value;
      last.text.clear();
      appendReal(last.text, value);
    }
    out_ += last.text;
  }
  void end() { out_ += kTableLineEnd; }

 private:
  void comma() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string& out_;
  bool first_ = true;
};

/// The words or codes of a set of found bits, in the table's order, joined by blanks.
template <typename Table, typename Text>
std::string foundWords(const Table& table, std::uint8_t found, Text text) {
  std::string words;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if ((found & (1U << i)) == 0) continue;
    if (!words.empty()) words += ' ';
    words += text(table[i]);
  }
  return words;
}

/// The slip kinds that the slip finder names for each item of a tier, by the item's header line.
class SlipNames {
 public:
  explicit SlipNames(const std::vector<Slip>& slips) {
    for (const Slip& slip : slips) {
      if (slip.kind == SlipKind::tierName) continue;
      byItem_.push_back({slip.tier, slip.line, slipKindInfo(slip.kind).name});
    }
    std::stable_sort(byItem_.begin(), byItem_.end(), [](const Named& a, const Named& b) {
      return a.line < b.line;
    });
  }

  /// The kinds named for the item of tier at line, joined by "; "; empty for none.
  std::string of(AnnotationTier tier, std::size_t line) const {
    std::string names;
    const auto first = std::lower_bound(byItem_.begin(), byItem_.end(), line,
                                        [](const Named& n, std::size_t l) { return n.line < l; });
    for (auto it = first; it != byItem_.end() && it->line == line; ++it) {
      if (it->tier != tierName(tier)) continue;
      if (!names.empty()) names += "; ";
      names += it->kind;
    }
    return names;
  }

 private:
  struct Named {
    std::string_view tier;
    std::size_t line;
    std::string_view kind;
  };
  std::vector<Named> byItem_;
};

/// The columns from category on, for the tiers they apply to; each writer fills them all.
void syllableCells(Row& row, bool spoken, bool disfluent, const std::string& slip) {
  row.none(10);  // category to sentence
  row.flag(spoken);
  row.flag(disfluent);
  row.text(slip);
}

}  // namespace

std::string eventsHeading() {
  std::string heading;
  for (const std::string_view column : kEventColumns) {
    if (!heading.empty()) heading += ',';
    heading += column;
  }
  return heading;
}

bool isEventsTable(std::string_view start) {
  const std::string heading = eventsHeading();
  return start.starts_with(heading) && start.size() > heading.size() &&
         (start[heading.size()] == '\n' || start[heading.size()] == '\r');
}

void appendEventRows(std::string& out, const FileAnalysis& analysis, const EventRowSink& spill) {
  constexpr std::size_t kSpillSize = 64 * 1024;
  const TierItems& items = analysis.items;
  const MeasureDetails& details = analysis.details;
  const SlipNames slips(findSlips(items, &analysis.tiers, &details));
  const std::string_view file = fileStem(analysis.name);
  // Each row starts with the file, the tier, the item's index (from 1) and its line.
  const auto start = [&](AnnotationTier tier, std::size_t index, const LabelledItem& item) {
    if (spill && out.size() >= kSpillSize) {
      spill(out);
      out.clear();
    }
    Row row(out);
    row.text(file);
    row.plain(tierName(tier));
    row.number(index + 1);
    row.number(item.line);
    return row;
  };
  TimeText lastTime;
  const auto times = [&](Row& row, const LabelledItem& item) {
    if (!item.timesRead) {
      row.none(3);
      return;
    }
    row.time(item.start, lastTime);
    row.time(item.end, lastTime);
    row.real(item.end - item.start);
  };

  for (std::size_t i = 0; i < items.SYLL.size(); ++i) {
    const LabelledItem& item = items.SYLL[i];
    Row row = start(AnnotationTier::SYLL, i, item);
    row.time(item.start, lastTime);
    row.time(item.end, lastTime);
    row.none();  // a point has no duration
    row.text(item.label);
    syllableCells(row, details.spoken[i], details.disfluent[i],
                  slips.of(AnnotationTier::SYLL, item.line));
    row.end();
  }

  // The AS-unit list holds the ASUN items that are AS-units, in order: its n-th entry is the
  // n-th such item.
  std::vector<std::size_t> unitItem;
  for (std::size_t i = 0; i < items.ASUN.size(); ++i) {
    if (items.ASUN[i].counted) unitItem.push_back(i);
  }

  for (std::size_t i = 0; i < items.PAUS.size(); ++i) {
    const LabelledItem& item = items.PAUS[i];
    Row row = start(AnnotationTier::PAUS, i, item);
    times(row, item);
    row.text(item.label);
    row.plain(foundWords(kPauseCategoryTable, item.found,
                         [](const PauseCategoryInfo& c) { return c.word; }));
    // The item's entries follow its first one, one per word; every placed one has the same
    // stretch, so the first of them tells where the item lies.
    const auto entries = static_cast<std::size_t>(std::popcount(item.found));
    std::size_t placed = kNoUnit;
    for (std::size_t j = item.firstEntry; j < item.firstEntry + entries; ++j) {
      if (pauseCategoryInfo(analysis.tiers.PAUS[j].category).placed) {
        placed = j;
        break;
      }
    }
    if (placed == kNoUnit) {
      row.none(2);
    } else {
      row.plain(placementInfo(details.placement[placed]).key);
      const std::size_t unit = details.unit[placed];
      if (unit == kNoUnit) {
        row.none();
      } else {
        row.number(unitItem[unit] + 1);
      }
    }
    row.none(7);  // codes to sentence
    row.none(2);  // spoken, disfluent
    row.text(slips.of(AnnotationTier::PAUS, item.line));
    row.end();
  }

  for (std::size_t i = 0; i < items.ASUN.size(); ++i) {
    const LabelledItem& item = items.ASUN[i];
    Row row = start(AnnotationTier::ASUN, i, item);
    times(row, item);
    row.text(item.label);
    row.none(4);  // category to codes
    row.flag(item.counted);
    row.flag(item.isClauseUnit);
    row.flag(item.errorFree);
    row.flag(item.withErrors);
    if (item.clauses < 0) {
      row.none();
    } else {
      row.number(static_cast<std::size_t>(item.clauses));
    }
    row.none(3);  // sentence, spoken, disfluent
    row.text(slips.of(AnnotationTier::ASUN, item.line));
    row.end();
  }

  for (std::size_t i = 0; i < items.DYSF.size(); ++i) {
    const LabelledItem& item = items.DYSF[i];
    Row row = start(AnnotationTier::DYSF, i, item);
    times(row, item);
    row.text(item.label);
    row.none(3);  // category, placement, unit
    row.plain(foundWords(kDisfluencyCodeTable, item.found,
                         [](const DisfluencyCodeInfo& c) { return c.text; }));
    row.none(8);  // as_unit to disfluent
    row.text(slips.of(AnnotationTier::DYSF, item.line));
    row.end();
  }

  for (std::size_t i = 0; i < items.SENT.size(); ++i) {
    const LabelledItem& item = items.SENT[i];
    Row row = start(AnnotationTier::SENT, i, item);
    times(row, item);
    row.text(item.label);
    row.none(9);  // category to clauses
    row.flag(item.counted);
    row.none(2);  // spoken, disfluent
    row.text(slips.of(AnnotationTier::SENT, item.line));
    row.end();
  }
}

Result<void> mayWriteEventsTable(const std::string& path, const std::string& folder) {
  const Result<Entry> allowed = mayWriteOutput(path, {folder}, isEventsTable);
  if (!allowed) return allowed.failure();
  return {};
}

// ---- the observer

namespace {

/// A file's rows, made ahead of its turn, with what the other observer made of it.
struct PreparedRows final : RunObserver::Note {
  std::string rows;
  bool madeInTurn = false;  ///< too many to hold: they are made and written in the file's turn
  std::unique_ptr<RunObserver::Note> other;
};

/// A file with more items than this has its rows made in its turn, a piece at a time, rather
/// than ahead and whole: a long recording's rows take more memory than its analysis.
constexpr std::size_t kItemsMadeAhead = 20'000;

std::size_t itemCount(const TierItems& items) {
  return items.SYLL.size() + items.PAUS.size() + items.ASUN.size() + items.DYSF.size() +
         items.SENT.size();
}

}  // namespace

EventsTable::EventsTable(std::FILE* file, RunObserver* also) : file_(file), also_(also) {
  write(eventsHeading());
  write(kTableLineEnd);
}

void EventsTable::listed(const std::vector<std::string>& names) {
  if (also_ != nullptr) also_->listed(names);
}

std::unique_ptr<RunObserver::Note> EventsTable::prepare(const FileAnalysis& analysis) const {
  auto prepared = std::make_unique<PreparedRows>();
  if (itemCount(analysis.items) > kItemsMadeAhead) {
    prepared->madeInTurn = true;
  } else {
    appendEventRows(prepared->rows, analysis);
  }
  if (also_ != nullptr) prepared->other = also_->prepare(analysis);
  return prepared;
}

void EventsTable::analysed(const FileAnalysis& analysis, std::unique_ptr<Note> note) {
  if (dynamic_cast<PreparedRows*>(note.get()) == nullptr) note = prepare(analysis);
  auto& prepared = static_cast<PreparedRows&>(*note);
  if (prepared.madeInTurn) {
    appendEventRows(prepared.rows, analysis, [this](std::string_view rows) { write(rows); });
  }
  write(prepared.rows);
  if (also_ != nullptr) also_->analysed(analysis, std::move(prepared.other));
}

void EventsTable::failed(std::string_view name, const Diagnostic& why) {
  if (also_ != nullptr) also_->failed(name, why);
}

void EventsTable::stopped(const Diagnostic& why) {
  if (also_ != nullptr) also_->stopped(why);
}

void EventsTable::write(std::string_view text) {
  if (writeFailure_ || text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    writeFailure_ = errno != 0 ? std::strerror(errno) : "write failed";
  }
}

// ---- the run with the events table

Result<RunOutcome> runFolderWithEvents(const std::string& folder, const std::string& path,
                                       MessageLog& log, RunObserver* observer, unsigned workers,
                                       const StopRequest* stop, IdentifierForm form) {
  // The table is written beside its place while the run goes on, and moved there at its end
  // as every output of the program is; a refusal comes before the run starts.
  std::optional<RunOutcome> outcome;
  const Result<void> written =
      writeOutput(path, {folder}, isEventsTable, [&](std::FILE* file) -> Result<void> {
        EventsTable events(file, observer);
        outcome = runFolder(folder, log, &events, workers, stop, form);
        if (events.writeFailure()) return failureText(*events.writeFailure());
        return {};
      });
  if (!written) return written.failure();
  return *outcome;
}

}  // namespace fluency
