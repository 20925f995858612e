// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/level_writer.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "music/driver_image.h"
#include "platform/level_word.h"

namespace music {
namespace {

// Keeps a ring of level changes in order of their due time and stores each into the block once
// that time has come. QueueLevels appends at the back; the front is taken either by the writer
// thread or by a caller of StoreHeardLevels. The ring and the quit flag are shared under
// writer_lock, and starting always ends an earlier thread before emptying the ring.
constexpr std::size_t kPendingLevels = 256;
constexpr std::int64_t kJoinWithin = 1'000'000;  // ns

struct PendingLevels {
  std::int64_t due = 0;
  Levels levels{};
  unsigned mask = 0;
};

std::mutex writer_lock;
std::condition_variable writer_wake;
std::array<PendingLevels, kPendingLevels> pending{};
std::size_t pending_first = 0;
std::size_t pending_count = 0;
bool writer_quit = false;

// The thread, and its owner: joined when the playing stops, and on every other way out of the
// process (an exit from anywhere, such as a library's fatal error handler), before anything it
// uses is gone.
struct WriterThread {
  std::thread thread;
  WriterThread() = default;
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;
  ~WriterThread() { StopLevelWriter(); }
};
// Defined after the lock, the condition variable and the ring, so it is destroyed before them and
// its destructor can still use all three.
WriterThread writer;

// Needs writer_lock held and at least one entry pending.
void Pop(std::uint8_t* block) {
  const PendingLevels& next = pending[pending_first];
  StoreLevels(block, next.levels, next.mask);
  pending_first = (pending_first + 1) % kPendingLevels;
  --pending_count;
}

void WriterLoop(std::uint8_t* block) {
#ifndef __EMSCRIPTEN__
  // Named for whoever looks at the threads (the web build has no such call, and no threads).
  ::pthread_setname_np(::pthread_self(), "vorn-levels");
#endif
  std::unique_lock lock(writer_lock);
  while (!writer_quit) {
    if (pending_count == 0) {
      // A bare wait is enough: after any wake-up, spurious or not, the loop tests the quit flag
      // and the ring afresh.
      writer_wake.wait(lock);
      continue;
    }
    const auto due =
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(pending[pending_first].due));
    if (std::chrono::steady_clock::now() < due) {
      // The lock is released while waiting, so the front entry may have been replaced; it is read
      // again before anything is stored.
      writer_wake.wait_until(lock, due);
      continue;
    }
    Pop(block);
  }
}

}  // namespace

void StoreLevels(std::uint8_t* block, const Levels& levels, unsigned mask) {
  for (int c = 0; c < 4; ++c) {
    if (mask & (1U << c)) platform::StoreLevelWord(block + kBlockFirstLevel + 2 * c, levels[c]);
  }
}

void ClearPendingLevels() {
  std::lock_guard lock(writer_lock);
  pending_first = 0;
  pending_count = 0;
}

void QueueLevels(std::int64_t due, const Levels& levels, unsigned mask) {
  {
    std::lock_guard lock(writer_lock);
    if (pending_count > 0) {
      PendingLevels& last = pending[(pending_first + pending_count - 1) % kPendingLevels];
      // The joined entry keeps its own due time: with one due at 5,000,000, a change at 5,900,000
      // joins and one at 6,000,000 gets a new entry. An earlier due time gives a negative
      // difference and joins too, which keeps the ring sorted.
      if (due - last.due < kJoinWithin) {
        for (int c = 0; c < 4; ++c) {
          if (mask & (1U << c)) last.levels[c] = levels[c];
        }
        last.mask |= mask;
        return;
      }
    }
    // When full, the oldest change is dropped unstored and its slot takes the new one.
    if (pending_count == kPendingLevels) {
      pending_first = (pending_first + 1) % kPendingLevels;
      --pending_count;
    }
    pending[(pending_first + pending_count) % kPendingLevels] = {due, levels, mask};
    ++pending_count;
  }
  writer_wake.notify_one();
}

void StoreHeardLevels(std::uint8_t* block, std::int64_t now) {
  std::lock_guard lock(writer_lock);
  while (pending_count > 0 && pending[pending_first].due <= now) Pop(block);
}

void StartLevelWriter(std::uint8_t* block) {
  // Assigning to a std::thread that is still joinable would terminate the process.
  StopLevelWriter();
  {
    std::lock_guard lock(writer_lock);
    pending_first = 0;
    pending_count = 0;
    writer_quit = false;
  }
  writer.thread = std::thread(WriterLoop, block);
}

void StopLevelWriter() {
  if (!writer.thread.joinable()) return;
  {
    std::lock_guard lock(writer_lock);
    // Set under the lock, so the writer cannot miss the wake-up between testing the flag and
    // waiting; the lock is released before the join because the writer needs it to leave its wait.
    writer_quit = true;
  }
  writer_wake.notify_one();
  writer.thread.join();
}

}  // namespace music
