// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace fluency {

/// Results made ahead of the one committed next, per thread: enough to keep every thread
/// busy past a slow file, few enough that memory does not grow with the folder.
inline constexpr std::size_t kAheadPerThread = 16;

/// The threads that analyse a run's files at once: `requested` when it is above zero,
/// otherwise the machine's hardware threads; never more than the files, never fewer than one.
inline unsigned threadsFor(std::size_t files, unsigned requested) {
  unsigned threads = requested > 0 ? requested : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  if (files < threads) threads = files == 0 ? 1U : static_cast<unsigned>(files);
  return threads;
}

/// A thread joined when it goes: std::jthread without the stop token. libc++ long had no
/// std::jthread (Debian 12's libc++ 14 has none, nor the Apple libc++ of its age).
class JoiningThread {
 public:
  explicit JoiningThread(std::thread thread) : thread_(std::move(thread)) {}
  JoiningThread(JoiningThread&&) noexcept = default;
  JoiningThread& operator=(JoiningThread&&) = delete;
  ~JoiningThread() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

/// Makes make(i) for every i from 0 to count - 1 on up to `threads` threads, the caller's among
/// them, and hands each result to commit(i, result) on the caller's thread, strictly in the
/// order of i. When commit returns false, no later result reaches it, no further i is started,
/// and the results made ahead are dropped. At most `window` results are started but not yet
/// committed, however slow one of them is. An exception from make reaches the caller when its
/// turn comes, as if commit had thrown it; an exception from commit ends the run at once. The
/// other threads are joined before this returns.
///
/// make runs on any of the threads, several at once, so it must touch nothing it shares with
/// another call; commit runs on the caller's thread only. With one thread no other is started.
///
/// begin() runs on the caller's thread before the first commit: once the other threads are
/// making results, so that what it does overlaps their work; with one thread, before the first
/// make. When it returns false, nothing is committed and the results made meanwhile are dropped.
template <typename Result, typename Begin, typename Make, typename Commit>
void runInOrder(std::size_t count, unsigned threads, std::size_t window, Begin&& begin, Make&& make,
                Commit&& commit) {
  if (threads <= 1 || count <= 1) {
    if (!begin()) return;
    for (std::size_t i = 0; i < count; ++i) {
      if (!commit(i, make(i))) return;
    }
    return;
  }
  window = std::max<std::size_t>(window, threads);

  // A result and the exception that came instead of it share a slot; slot i % window holds
  // result i from its making to its commit.
  struct Slot {
    bool ready = false;
    std::optional<Result> result;
    std::exception_ptr error;
  };
  struct Shared {
    std::mutex mutex;
    std::condition_variable resultIn;  // the caller waits for the result it must commit next
    std::condition_variable roomFree;  // helpers wait for the window to move on
    std::vector<Slot> slots;
    std::size_t started = 0;    // the next index to make
    std::size_t committed = 0;  // the next index to commit
    bool stop = false;
    bool callerWaiting = false;
    unsigned helpersWaiting = 0;
  } shared;
  shared.slots.resize(window);

  const auto canStart = [&] {
    return !shared.stop && shared.started < count && shared.started < shared.committed + window;
  };
  // Makes result i outside the lock and puts it in its slot.
  const auto makeInto = [&](std::size_t i, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    Slot made;
    try {
      made.result.emplace(make(i));
    } catch (...) {
      made.error = std::current_exception();
    }
    made.ready = true;
    lock.lock();
    shared.slots[i % window] = std::move(made);
  };
  const auto helper = [&] {
    std::unique_lock lock(shared.mutex);
    for (;;) {
      while (!canStart()) {
        if (shared.stop || shared.started >= count) return;
        ++shared.helpersWaiting;
        shared.roomFree.wait(lock);
        --shared.helpersWaiting;
      }
      const std::size_t i = shared.started++;
      makeInto(i, lock);
      if (i == shared.committed && shared.callerWaiting) shared.resultIn.notify_one();
    }
  };

  // Declared after the shared state, so that the helpers are joined before it goes; the stop
  // below runs first, however this function is left.
  std::vector<JoiningThread> helpers;
  struct StopHelpers {
    Shared& shared;
    ~StopHelpers() {
      {
        std::lock_guard lock(shared.mutex);
        shared.stop = true;
      }
      shared.roomFree.notify_all();
    }
  } stopHelpers{shared};
  helpers.reserve(threads - 1);
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(std::thread(helper));
  } catch (const std::system_error&) {
    // The system gave fewer threads than asked: the run goes on with those it gave; with none,
    // the caller makes every result itself.
  }
  if (!begin()) return;

  std::unique_lock lock(shared.mutex);
  while (shared.committed < count) {
    const std::size_t i = shared.committed;
    Slot& slot = shared.slots[i % window];
    if (slot.ready) {
      Slot taken = std::move(slot);
      slot = Slot{};
      ++shared.committed;
      if (shared.helpersWaiting > 0) shared.roomFree.notify_one();
      lock.unlock();
      if (taken.error) std::rethrow_exception(taken.error);
      if (!commit(i, std::move(*taken.result))) return;
      lock.lock();
    } else if (canStart()) {
      // Rather than wait, the caller makes a result too; the one it waits for comes meanwhile.
      makeInto(shared.started++, lock);
    } else {
      shared.callerWaiting = true;
      shared.resultIn.wait(lock);
      shared.callerWaiting = false;
    }
  }
}

}  // namespace fluency
