// SPDX-License-Identifier: MIT
#include "batch/events_table.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include <utility>

#include "analysis/annotation_slips.h"
#include "batch/output_guard.h"
#include "common/file_access.h"
#include "common/number_format.h"

namespace fluency {

namespace {

constexpr std::string_view kNotApplicable = "N/A";

/// The most bytes a cell of free text of n bytes takes: every byte a double quote, doubled,
/// between the quotes.
constexpr std::size_t textCellBound(std::size_t n) { return 2 * n + 2; }

/// Writes text at p as a cell of free text (a name, a label), quoted where a comma, a double
/// quote or a line end in it would otherwise break the row; gives the end.
char* putText(char* p, std::string_view text) {
  if (text.empty()) return p;  // an empty view may hold no address, which memcpy must not get
  const bool plain = text.find_first_of(",\"\r\n") == std::string_view::npos;
  if (plain) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
  }
  *p++ = '"';
  for (const char c : text) {
    if (c == '"') *p++ = '"';
    *p++ = c;
  }
  *p++ = '"';
  return p;
}

/// The text of the time written last: an interval mostly starts where the one before it ends,
/// and a point's start is its end.
struct TimeText {
  std::uint64_t bits = 0;
  std::size_t size = 0;  ///< 0 until a time is written
  char text[kRealCharsBound] = {};
};

/// The rows of one file in the making, written straight into the string that holds them: the
/// string is kept as long as the room it offers, and cut to the bytes written at the end.
///
/// The cells of fixed or short text are copied whole from blocks of a fixed size, which the
/// compiler copies with a few moves, and the row goes on after the bytes that count: the room
/// of a row allows for each block whole.
class RowText {
 public:
  explicit RowText(std::string& out) : out_(out), used_(out.size()) {}
  RowText(const RowText&) = delete;
  RowText& operator=(const RowText&) = delete;
  ~RowText() { out_.resize(used_); }

  /// Room for n more bytes at least, made at once.
  void expect(std::size_t n) {
    if (out_.size() - used_ < n) out_.resize(used_ + n);
  }
  /// Room for a row of at most n bytes, at the end of those written.
  void open(std::size_t n) {
    if (out_.size() - used_ < n) out_.resize(std::max(2 * out_.size(), used_ + n));
    p_ = out_.data() + used_;
  }
  /// Ends the row opened last.
  void close() {
    p_ = put(p_, kTableLineEnd);
    used_ = static_cast<std::size_t>(p_ - out_.data());
  }

  std::string_view written() const { return {out_.data(), used_}; }
  void clear() { used_ = 0; }

  // The cells of the open row, each after a comma but the first.
  void first(std::string_view cell) { p_ = put(p_, cell); }
  void text(std::string_view text) {
    *p_++ = ',';
    p_ = putText(p_, text);
  }
  /// A tier's name, a placement's key: words of up to kWordBlock - 1 bytes.
  void word(std::string_view text) {
    p_[0] = ',';
    std::memcpy(p_ + 1, text.data(), std::min(text.size(), kWordBlock - 1));
    p_ += 1 + text.size();
  }
  void plain(std::string_view text) {
    *p_++ = ',';
    p_ = put(p_, text);
  }
  void number(std::size_t n) {
    *p_++ = ',';
    p_ = std::to_chars(p_, p_ + kNumberCharsBound, n).ptr;
  }
  void real(double value) {
    *p_++ = ',';
    p_ = writeReal(p_, value);
  }
  void flag(bool value) {
    std::memcpy(p_, value ? ",true\0" : ",false", kFlagBlock);
    p_ += value ? 5 : 6;
  }
  /// N/A for each of count cells, up to kNoneMost.
  void none(std::size_t count = 1) {
    std::memcpy(p_, kNone.data(), kNone.size());
    p_ += count * (kNotApplicable.size() + 1);
  }
  void time(double value, TimeText& last) {
    *p_++ = ',';
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if (last.size == 0 || bits != last.bits) {
      last.bits = bits;
      last.size = static_cast<std::size_t>(writeReal(last.text, value) - last.text);
    }
    std::memcpy(p_, last.text, sizeof last.text);
    p_ += last.size;
  }

  static constexpr std::size_t kWordBlock = 8;
  static constexpr std::size_t kFlagBlock = 6;
  static constexpr std::size_t kNumberCharsBound = 20;  // the digits of a 64-bit count
  static constexpr std::size_t kNoneMost = 12;
  static constexpr std::string_view kNone = ",N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A";
  static_assert(kNone.size() == kNoneMost * (kNotApplicable.size() + 1));

 private:
  static char* put(char* p, std::string_view text) {
    if (text.empty()) return p;  // an empty view may hold no address, which memcpy must not get
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
  }

  std::string& out_;
  std::size_t used_;
  char* p_ = nullptr;
};

/// The most bytes a row takes beside its free text and its words or codes, with every block
/// whole: the file's cell aside, no row has more than 21 cells, of which three times, three
/// counts, five N/A runs, four flags and two words.
constexpr std::size_t kRowBound = 640;
static_assert(kRowBound > 3 * (1 + kRealCharsBound) + 3 * (1 + RowText::kNumberCharsBound) +
                              5 * RowText::kNone.size() + 4 * RowText::kFlagBlock +
                              2 * (1 + RowText::kWordBlock) + 21 + kTableLineEnd.size());

std::size_t itemCount(const TierItems& items) {
  return items.SYLL.size() + items.PAUS.size() + items.ASUN.size() + items.DYSF.size() +
         items.SENT.size();
}

/// The tiers' names and the placements' keys fit RowText::word's block.
template <typename Table, typename Word>
constexpr bool wordsFit(const Table& table, Word word) {
  for (const auto& entry : table) {
    if ((entry.*word).size() >= RowText::kWordBlock) return false;
  }
  return true;
}
static_assert(wordsFit(kTierTable, &TierInfo::name) &&
              wordsFit(kPlacementTable, &PlacementInfo::key));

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
  // Each row starts with the file, the tier, the item's index (from 1) and its line.
  std::string file;
  file.resize(textCellBound(fileStem(analysis.name).size()));
  file.resize(static_cast<std::size_t>(putText(file.data(), fileStem(analysis.name)) - file.data()));
  RowText rows(out);
  // Room for most files' rows at once, or for a piece of a long recording's.
  constexpr std::size_t kRowBytesExpected = 128;
  const std::size_t expected = itemCount(items) * (kRowBytesExpected + file.size());
  rows.expect(spill ? std::min(expected, 2 * kSpillSize) : expected);
  // words: the bytes of the cell of category words or codes, if the tier has one.
  const auto start = [&](AnnotationTier tier, std::size_t index, const LabelledItem& item,
                         const std::string& slip, std::size_t words = 0) {
    if (spill && rows.written().size() >= kSpillSize) {
      spill(rows.written());
      rows.clear();
    }
    rows.open(kRowBound + file.size() + textCellBound(item.label.size()) +
              textCellBound(slip.size()) + words);
    rows.first(file);
    rows.word(tierName(tier));
    rows.number(index + 1);
    rows.number(item.line);
  };
  TimeText lastTime;
  const auto times = [&](const LabelledItem& item) {
    if (!item.timesRead) {
      rows.none(3);
      return;
    }
    rows.time(item.start, lastTime);
    rows.time(item.end, lastTime);
    rows.real(item.end - item.start);
  };

  for (std::size_t i = 0; i < items.SYLL.size(); ++i) {
    const LabelledItem& item = items.SYLL[i];
    const std::string slip = slips.of(AnnotationTier::SYLL, item.line);
    start(AnnotationTier::SYLL, i, item, slip);
    rows.time(item.start, lastTime);
    rows.time(item.end, lastTime);
    rows.none();  // a point has no duration
    rows.text(item.label);
    rows.none(10);  // category to sentence
    rows.flag(details.spoken[i]);
    rows.flag(details.disfluent[i]);
    rows.text(slip);
    rows.close();
  }

  // The AS-unit list holds the ASUN items that are AS-units, in order: its n-th entry is the
  // n-th such item.
  std::vector<std::size_t> unitItem;
  for (std::size_t i = 0; i < items.ASUN.size(); ++i) {
    if (items.ASUN[i].counted) unitItem.push_back(i);
  }

  for (std::size_t i = 0; i < items.PAUS.size(); ++i) {
    const LabelledItem& item = items.PAUS[i];
    const std::string slip = slips.of(AnnotationTier::PAUS, item.line);
    const std::string words = foundWords(kPauseCategoryTable, item.found,
                                         [](const PauseCategoryInfo& c) { return c.word; });
    start(AnnotationTier::PAUS, i, item, slip, words.size());
    times(item);
    rows.text(item.label);
    rows.plain(words);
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
      rows.none(2);
    } else {
      rows.word(placementInfo(details.placement[placed]).key);
      const std::size_t unit = details.unit[placed];
      if (unit == kNoUnit) {
        rows.none();
      } else {
        rows.number(unitItem[unit] + 1);
      }
    }
    rows.none(7);  // codes to sentence
    rows.none(2);  // spoken, disfluent
    rows.text(slip);
    rows.close();
  }

  for (std::size_t i = 0; i < items.ASUN.size(); ++i) {
    const LabelledItem& item = items.ASUN[i];
    const std::string slip = slips.of(AnnotationTier::ASUN, item.line);
    start(AnnotationTier::ASUN, i, item, slip);
    times(item);
    rows.text(item.label);
    rows.none(4);  // category to codes
    rows.flag(item.counted);
    rows.flag(item.isClauseUnit);
    rows.flag(item.errorFree);
    rows.flag(item.withErrors);
    if (item.clauses < 0) {
      rows.none();
    } else {
      rows.number(static_cast<std::size_t>(item.clauses));
    }
    rows.none(3);  // sentence, spoken, disfluent
    rows.text(slip);
    rows.close();
  }

  for (std::size_t i = 0; i < items.DYSF.size(); ++i) {
    const LabelledItem& item = items.DYSF[i];
    const std::string slip = slips.of(AnnotationTier::DYSF, item.line);
    const std::string codes = foundWords(kDisfluencyCodeTable, item.found,
                                         [](const DisfluencyCodeInfo& c) { return c.text; });
    start(AnnotationTier::DYSF, i, item, slip, codes.size());
    times(item);
    rows.text(item.label);
    rows.none(3);  // category, placement, unit
    rows.plain(codes);
    rows.none(8);  // as_unit to disfluent
    rows.text(slip);
    rows.close();
  }

  for (std::size_t i = 0; i < items.SENT.size(); ++i) {
    const LabelledItem& item = items.SENT[i];
    const std::string slip = slips.of(AnnotationTier::SENT, item.line);
    start(AnnotationTier::SENT, i, item, slip);
    times(item);
    rows.text(item.label);
    rows.none(9);  // category to clauses
    rows.flag(item.counted);
    rows.none(2);  // spoken, disfluent
    rows.text(slip);
    rows.close();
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

}  // namespace

/// Writes the rows handed to it, in the order they come, on a thread of its own. It is woken
/// only once half a megabyte waits, and the thread that hands rows over waits only while a few
/// megabytes do, so that neither wakes the other for each file. Without a thread of its own (the
/// system gave none), the rows are written as they come.
class EventsTable::Writer {
 public:
  explicit Writer(std::FILE* file) : file_(file) {
    try {
      thread_ = std::thread([this] { writeAsTheyCome(); });
    } catch (const std::system_error&) {
      // The rows are written by the thread that hands them over.
    }
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { finish(); }

  /// A string to make rows in: one written before, emptied, whose memory is in use already, or a
  /// new one. Called on any thread.
  std::string spare() {
    const std::lock_guard lock(spareMutex_);
    if (spare_.empty()) return {};
    std::string rows = std::move(spare_.back());
    spare_.pop_back();
    spareBytes_ -= rows.capacity();
    return rows;
  }

  void hand(std::string rows) {
    if (rows.empty()) return;
    if (!thread_.joinable()) {
      write(rows);
      return;
    }
    std::unique_lock lock(mutex_);
    waitingBytes_ += rows.size();
    waiting_.push_back(std::move(rows));
    if (writerIdle_ && waitingBytes_ >= kWakeBytes) {
      writerIdle_ = false;
      more_.notify_one();
    }
    while (waitingBytes_ >= kMostWaitingBytes) {
      handerWaits_ = true;
      room_.wait(lock);
    }
  }

  std::optional<std::string> finish() {
    if (thread_.joinable()) {
      {
        const std::lock_guard lock(mutex_);
        ended_ = true;
      }
      more_.notify_one();
      thread_.join();
    }
    return failure_;
  }

 private:
  /// The writer is woken once this many bytes wait, or at the end.
  static constexpr std::size_t kWakeBytes = 512 << 10;
  /// The thread that hands rows over waits while this many bytes wait to be written.
  static constexpr std::size_t kMostWaitingBytes = 4 << 20;
  /// The most memory the spare strings hold in all: a few of a long recording's pieces, or
  /// hundreds of short files' rows.
  static constexpr std::size_t kMostSpareBytes = 16 << 20;

  void writeAsTheyCome() {
    std::vector<std::string> taken;
    std::unique_lock lock(mutex_);
    for (;;) {
      while (!ended_ && waitingBytes_ < kWakeBytes) {
        writerIdle_ = true;
        more_.wait(lock);
      }
      writerIdle_ = false;
      if (waiting_.empty() && ended_) return;
      taken.swap(waiting_);
      waitingBytes_ = 0;
      if (handerWaits_) {
        handerWaits_ = false;
        room_.notify_one();
      }
      lock.unlock();
      for (const std::string& rows : taken) write(rows);
      keepSpare(taken);
      taken.clear();
      lock.lock();
    }
  }

  /// Keeps some of the strings written for the rows to come, so that their memory is not given
  /// back and taken again for each file (which costs a page fault for every 4 KB).
  void keepSpare(std::vector<std::string>& written) {
    const std::lock_guard lock(spareMutex_);
    for (std::string& rows : written) {
      if (spareBytes_ + rows.capacity() > kMostSpareBytes) continue;
      rows.clear();
      spareBytes_ += rows.capacity();
      spare_.push_back(std::move(rows));
    }
  }

  void write(std::string_view text) {
    if (failure_ || text.empty()) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
      failure_ = errno != 0 ? std::strerror(errno) : "write failed";
    }
  }

  std::FILE* file_;
  std::optional<std::string> failure_;  // written by the writer's thread until it is joined
  std::mutex mutex_;
  std::condition_variable more_;  // the writer waits for rows, or for the end
  std::condition_variable room_;  // the thread that hands rows over waits for room
  std::vector<std::string> waiting_;
  std::size_t waitingBytes_ = 0;
  bool ended_ = false;
  bool writerIdle_ = false;
  bool handerWaits_ = false;
  std::mutex spareMutex_;
  std::vector<std::string> spare_;
  std::size_t spareBytes_ = 0;  // the capacity of the spare strings, in all
  std::thread thread_;  // last, so that it starts once the rest is made
};

EventsTable::EventsTable(std::FILE* file, RunObserver* also)
    : writer_(std::make_unique<Writer>(file)), also_(also) {
  writer_->hand(eventsHeading() + std::string(kTableLineEnd));
}

EventsTable::~EventsTable() = default;

std::optional<std::string> EventsTable::finish() { return writer_->finish(); }

void EventsTable::listed(const std::vector<std::string>& names) {
  if (also_ != nullptr) also_->listed(names);
}

std::unique_ptr<RunObserver::Note> EventsTable::prepare(const FileAnalysis& analysis) const {
  auto prepared = std::make_unique<PreparedRows>();
  prepared->rows = writer_->spare();
  if (itemCount(analysis.items) > kItemsMadeAhead) {
    prepared->madeInTurn = true;
  } else {
    appendEventRows(prepared->rows, analysis);
  }
  if (also_ != nullptr) prepared->other = also_->prepare(analysis);
  return prepared;
}

bool EventsTable::needsAnalysisInTurn(const Note* note) const {
  const auto* prepared = dynamic_cast<const PreparedRows*>(note);
  if (prepared == nullptr || prepared->madeInTurn) return true;
  return also_ != nullptr && also_->keepsAnalyses() &&
         also_->needsAnalysisInTurn(prepared->other.get());
}

void EventsTable::analysed(const FileAnalysis& analysis, std::unique_ptr<Note> note) {
  if (dynamic_cast<PreparedRows*>(note.get()) == nullptr) note = prepare(analysis);
  auto& prepared = static_cast<PreparedRows&>(*note);
  if (prepared.madeInTurn) {
    appendEventRows(prepared.rows, analysis, [this](std::string_view rows) {
      std::string piece = writer_->spare();
      piece.assign(rows);
      writer_->hand(std::move(piece));
    });
  }
  writer_->hand(std::move(prepared.rows));
  if (also_ != nullptr) also_->analysed(analysis, std::move(prepared.other));
}

void EventsTable::failed(std::string_view name, const Diagnostic& why) {
  if (also_ != nullptr) also_->failed(name, why);
}

void EventsTable::stopped(const Diagnostic& why) {
  if (also_ != nullptr) also_->stopped(why);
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
        if (const std::optional<std::string> failure = events.finish()) {
          return failureText(*failure);
        }
        return {};
      });
  if (!written) return written.failure();
  return *outcome;
}

}  // namespace fluency
