// SPDX-License-Identifier: MIT
#include "batch/in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fluency {
namespace {

TEST(InOrder, ThreadsForAFolder) {
  struct Row {
    const char* why;
    std::size_t files;
    unsigned requested;
    unsigned threads;
  };
  const unsigned hardware = std::thread::hardware_concurrency();
  const std::vector<Row> rows = {
      {"as asked", 100, 3, 3},
      {"never more than the files", 2, 8, 2},
      {"one for a single file", 1, 8, 1},
      {"one when there is nothing to do", 0, 8, 1},
      {"the hardware threads by default", 1000, 0, hardware == 0 ? 1 : hardware},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(threadsFor(row.files, row.requested), row.threads);
  }
}

/// runInOrder with nothing to do before the first commit.
template <typename Result, typename Make, typename Commit>
void runWithoutBegin(std::size_t count, unsigned threads, std::size_t window, Make&& make,
                     Commit&& commit) {
  runInOrder<Result>(
      count, threads, window, [] { return true; }, std::forward<Make>(make),
      std::forward<Commit>(commit));
}

/// What one run of runInOrder did, as seen from the caller's thread and from make.
struct Trace {
  std::vector<std::size_t> committed;  // the indexes, in the order commit saw them
  std::vector<std::string> results;    // what commit got
  std::atomic<std::size_t> made{0};    // calls of make
  std::atomic<std::size_t> ahead{0};   // started, not yet committed
  std::atomic<std::size_t> mostAhead{0};
  std::atomic<bool> commitOffCaller{false};
};

/// Runs runInOrder over count items on threads threads with window, item 0 taking
/// slowFirst, commit answering false at stopAt.
void run(Trace& trace, std::size_t count, unsigned threads, std::size_t window,
         std::chrono::milliseconds slowFirst, std::size_t stopAt) {
  const std::thread::id caller = std::this_thread::get_id();
  runWithoutBegin<std::string>(
      count, threads, window,
      [&](std::size_t i) {
        ++trace.made;
        const std::size_t now = ++trace.ahead;
        std::size_t most = trace.mostAhead.load();
        while (now > most && !trace.mostAhead.compare_exchange_weak(most, now)) {
        }
        if (i == 0) std::this_thread::sleep_for(slowFirst);
        return "item " + std::to_string(i);
      },
      [&](std::size_t i, std::string result) {
        --trace.ahead;
        if (std::this_thread::get_id() != caller) trace.commitOffCaller = true;
        trace.committed.push_back(i);
        trace.results.push_back(std::move(result));
        return i != stopAt;
      });
}

TEST(InOrder, CommitsInOrderOnTheCallersThreadAndStops) {
  struct Row {
    const char* why;
    std::size_t count;
    unsigned threads;
    std::size_t window;
    std::size_t slowFirstMs;
    std::size_t stopAt;
  };
  constexpr std::size_t kNever = 1'000'000;
  const std::vector<Row> rows = {
      {"one thread", 50, 1, 4, 0, kNever},
      {"one thread stops", 50, 1, 4, 0, 7},
      {"eight threads, a slow first item", 300, 8, 16, 200, kNever},
      {"eight threads stop at the first item, which is slow", 300, 8, 16, 200, 0},
      {"eight threads stop in the middle", 300, 8, 16, 50, 150},
      {"stop at the last item", 40, 4, 8, 0, 39},
      {"a window smaller than the threads", 100, 8, 2, 20, kNever},
      {"more threads than items", 3, 8, 8, 10, kNever},
      {"nothing to do", 0, 4, 8, 0, kNever},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Trace trace;
    run(trace, row.count, row.threads, row.window, std::chrono::milliseconds(row.slowFirstMs),
        row.stopAt);
    const std::size_t last = std::min(row.stopAt + 1, row.count);
    ASSERT_EQ(trace.committed.size(), last);
    for (std::size_t i = 0; i < last; ++i) {
      EXPECT_EQ(trace.committed[i], i);
      EXPECT_EQ(trace.results[i], "item " + std::to_string(i));
    }
    EXPECT_FALSE(trace.commitOffCaller);
    // Never more waiting than the window (or the threads, when the window is smaller), besides
    // the one being committed.
    EXPECT_LE(trace.mostAhead.load(), std::max<std::size_t>(row.window, row.threads) + 1);
    // After a stop, only what had already been started ahead is made.
    EXPECT_LE(trace.made.load(), last + std::max<std::size_t>(row.window, row.threads));
  }
}

TEST(InOrder, AFailureInMakeReachesTheCallerInItsTurn) {
  for (const unsigned threads : {1U, 2U, 8U}) {
    SCOPED_TRACE(threads);
    std::vector<std::size_t> committed;
    try {
      runWithoutBegin<std::size_t>(
          100, threads, 8,
          [](std::size_t i) -> std::size_t {
            if (i == 30) throw std::runtime_error("item 30");
            return i;
          },
          [&](std::size_t i, std::size_t result) {
            EXPECT_EQ(result, i);
            committed.push_back(i);
            return true;
          });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "item 30");
    }
    EXPECT_EQ(committed.size(), 30U);
  }
}

TEST(InOrder, AFailureInCommitEndsTheRun) {
  std::atomic<std::size_t> made{0};
  EXPECT_THROW(runWithoutBegin<std::size_t>(
                   10'000, 8, 16,
                   [&](std::size_t i) {
                     ++made;
                     return i;
                   },
                   [](std::size_t i, std::size_t) {
                     if (i == 5) throw std::runtime_error("commit");
                     return true;
                   }),
               std::runtime_error);
  EXPECT_LE(made.load(), 6U + 16U);
}

// begin runs once on the caller's thread before any commit; with several threads the others are
// already making results meanwhile, and when begin says no, nothing is committed.
TEST(InOrder, BeginComesBeforeTheFirstCommitWhileTheOthersWork) {
  for (const unsigned threads : {1U, 4U}) {
    for (const bool go : {true, false}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, begin " + (go ? "goes on" : "stops"));
      const std::thread::id caller = std::this_thread::get_id();
      std::atomic<std::size_t> made{0};
      std::size_t begun = 0;
      std::size_t madeBeforeBeginEnded = 0;
      std::vector<std::size_t> committed;
      runInOrder<std::size_t>(
          200, threads, 16,
          [&] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_TRUE(committed.empty());
            ++begun;
            // Long enough for another thread to make something, if there is one.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (threads > 1 && made.load() == 0 && std::chrono::steady_clock::now() < until) {
              std::this_thread::yield();
            }
            madeBeforeBeginEnded = made.load();
            return go;
          },
          [&](std::size_t i) {
            ++made;
            return i;
          },
          [&](std::size_t i, std::size_t) {
            committed.push_back(i);
            return true;
          });
      EXPECT_EQ(begun, 1U);
      EXPECT_EQ(madeBeforeBeginEnded > 0, threads > 1);
      EXPECT_EQ(committed.size(), go ? 200U : 0U);
      if (!go) {
        EXPECT_LE(made.load(), 16U);
      }
    }
  }
}

}  // namespace
}  // namespace fluency
