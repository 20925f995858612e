// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/native_driver.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "music/card_mixer.h"
#include "music/driver_image.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace music {
namespace {

static_assert(std::endian::native == std::endian::little,
              "DriverBlock's words are little-endian, stored as native 16-bit words");

constexpr std::size_t kLargestSong = 64u << 20;
constexpr int kTicksPerPull = 32;
constexpr std::size_t kPendingLevels = 256;

struct Settings {
  std::uint16_t card = 3;
  std::uint16_t speed = 60;
  std::uint16_t third = 1;
  std::uint16_t irq = 0;
  std::uint16_t port = 0x220;
};

// The program's side.
Settings settings;
bool initialised = false;
bool output_open = false;
bool end_hook_registered = false;

// Shared with the audio side; guarded by mix_lock.
std::mutex mix_lock;
bool playing = false;
std::uint8_t* level_block = nullptr;
platform::AudioDevice device;

// The level writer: the ticks rendered, each due when it is heard. Guarded by writer_lock.
struct PendingLevels {
  std::int64_t due = 0;  // monotonic nanoseconds
  std::array<std::uint16_t, 4> levels{};
};
std::mutex writer_lock;
std::condition_variable writer_wake;
std::array<PendingLevels, kPendingLevels> pending{};
std::size_t pending_first = 0;
std::size_t pending_count = 0;
bool writer_quit = false;

// The level writer's thread, and its owner: joined when the playing stops, and on every other way
// out of the process (an exit from anywhere, such as a library's fatal error handler), before
// anything it uses is gone.
struct WriterThread {
  std::thread thread;
  WriterThread() = default;
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;
  ~WriterThread();
};
WriterThread writer;

std::atomic<AudioMonitor> monitor{nullptr};

std::uint16_t WordAt(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void StoreLevels(std::uint8_t* block, const std::array<std::uint16_t, 4>& levels) {
  for (int c = 0; c < kLevelChannels; ++c) {
    auto* word = reinterpret_cast<std::uint16_t*>(block + kBlockFirstLevel + 2 * c);
#if defined(__cpp_lib_atomic_ref)
    std::atomic_ref<std::uint16_t>(*word).store(levels[c], std::memory_order_relaxed);
#else
    // A standard library without atomic_ref (the web build's): the compiler's own atomic store.
    __atomic_store_n(word, levels[c], __ATOMIC_RELAXED);
#endif
  }
}

void WriterLoop(std::uint8_t* block) {
#ifndef __EMSCRIPTEN__
  // Named for whoever looks at the threads (the web build has no such call, and no threads).
  ::pthread_setname_np(::pthread_self(), "vorn-levels");
#endif
  std::unique_lock lock(writer_lock);
  while (!writer_quit) {
    if (pending_count == 0) {
      writer_wake.wait(lock);
      continue;
    }
    const PendingLevels next = pending[pending_first];
    const auto due = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next.due));
    if (std::chrono::steady_clock::now() < due) {
      writer_wake.wait_until(lock, due);
      continue;
    }
    pending_first = (pending_first + 1) % kPendingLevels;
    --pending_count;
    StoreLevels(block, next.levels);
  }
}

void ClearPendingLevels() {
  std::lock_guard lock(writer_lock);
  pending_first = 0;
  pending_count = 0;
  writer_quit = false;
}

void StartWriter(std::uint8_t* block) {
  ClearPendingLevels();
  writer.thread = std::thread(WriterLoop, block);
}

void StopWriter() {
  if (!writer.thread.joinable()) return;
  {
    std::lock_guard lock(writer_lock);
    writer_quit = true;
  }
  writer_wake.notify_one();
  writer.thread.join();
}

WriterThread::~WriterThread() {
  // The audio side stops mixing (a device still pulling hears silence), and the writer ends.
  {
    std::lock_guard lock(mix_lock);
    playing = false;
  }
  StopWriter();
}

void QueueLevels(const TickLevels* ticks, int count, std::int64_t first_frame,
                 std::int64_t heard_at, int rate) {
  if (count == 0) return;
  {
    std::lock_guard lock(writer_lock);
    for (int i = 0; i < count; ++i) {
      const std::int64_t due =
          heard_at + (ticks[i].frame - first_frame) * 1'000'000'000 / std::max(rate, 1);
      if (pending_count == kPendingLevels) {
        pending_first = (pending_first + 1) % kPendingLevels;
        --pending_count;
      }
      pending[(pending_first + pending_count) % kPendingLevels] = {due, ticks[i].levels};
      ++pending_count;
    }
  }
  writer_wake.notify_one();
}

// An output pulled in the program's waits has no thread to wait for the hearing: each pull
// stores the levels whose tick is heard by now, as the writer would have.
void StoreHeardLevels(std::uint8_t* block, std::int64_t now) {
  std::lock_guard lock(writer_lock);
  while (pending_count > 0 && pending[pending_first].due <= now) {
    StoreLevels(block, pending[pending_first].levels);
    pending_first = (pending_first + 1) % kPendingLevels;
    --pending_count;
  }
}

// The audio side: called by the output for every buffer it needs.
void Pull(std::int16_t* out, int frames, std::int64_t heard_at) {
  std::lock_guard lock(mix_lock);
  if (!playing) {
    std::memset(out, 0, sizeof(std::int16_t) * 2 * static_cast<std::size_t>(std::max(frames, 0)));
    return;
  }
  std::array<TickLevels, kTicksPerPull> ticks{};
  const std::int64_t first_frame = MixerPosition();
  const int count = MixerRender(out, frames, ticks.data(), kTicksPerPull);
  if (device.lock_step || heard_at == platform::kHeardNowhere) {
    // In lock-step, and where nothing hears the sound, the levels are those of the moment the
    // clock has reached.
    StoreLevels(level_block, MixerLevelsNow());
  } else {
    QueueLevels(ticks.data(), count, first_frame, heard_at, device.rate);
    if (device.pulled_in_waits) StoreHeardLevels(level_block, platform::Now());
  }
  const AudioMonitor watch = monitor.load(std::memory_order_acquire);
  if (watch != nullptr && heard_at != platform::kHeardNowhere) watch(out, frames, heard_at);
}

// The whole file, or why it cannot be had (a DOS error number).
std::uint16_t ReadSongFile(const char* name, std::vector<std::uint8_t>& data) {
  const std::string path = platform::ResolveDataFile(std::string_view(name, ::strnlen(name, 255)));
  // Not blocking: a pipe without a writer must not hold the program up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return platform::DosErrorFromErrno(errno);
  std::uint16_t code = 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    code = platform::DosErrorFromErrno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    // A folder, a pipe or a device is refused as access denied.
    code = platform::kErrorAccessDenied;
  } else if (static_cast<std::size_t>(st.st_size) > kLargestSong) {
    code = kSongNotAModule;
  } else {
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        code = platform::DosErrorFromErrno(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    data.resize(got);
  }
  ::close(fd);
  return code;
}

void AtProgramEnd() {
  end_hook_registered = false;
  NativeDriverShutDown();
}

}  // namespace

void NativeDriverInit(std::uint8_t* block) {
  settings.card = WordAt(block + kBlockCard);
  settings.speed = WordAt(block + kBlockSpeed);
  settings.third = WordAt(block + kBlockThird);
  settings.irq = WordAt(block + kBlockIrq);
  settings.port = WordAt(block + kBlockPort);
  initialised = true;
}

std::uint16_t NativeDriverLoadSong(std::uint8_t* block, const char* name) {
  if (!initialised) NativeDriverInit(block);
  NativeDriverShutDown();
  std::vector<std::uint8_t> data;
  if (const std::uint16_t code = ReadSongFile(name, data)) return code;
  std::uint16_t code = 0;
  {
    std::lock_guard lock(mix_lock);
    code = MixerLoad(data.data(), data.size());
  }
  if (code) return code;
  platform::AudioDevice opened;
  output_open = platform::OpenAudioOutput(Pull, opened);
  {
    std::lock_guard lock(mix_lock);
    device = opened;
  }
  if (!end_hook_registered) {
    end_hook_registered = true;
    platform::OnProgramEnd(AtProgramEnd);
  }
  return 0;
}

void NativeDriverStart(std::uint8_t* block) {
  NativeDriverStop();
  if (!output_open) return;
  platform::AudioDevice opened;
  {
    std::lock_guard lock(mix_lock);
    MixerConfig config;
    config.card = settings.card;
    config.speed = settings.speed;
    config.output_rate = device.rate;
    if (!MixerStart(config)) return;
    level_block = block;
    playing = true;
    opened = device;
  }
  if (opened.pulled_in_waits) {
    ClearPendingLevels();
  } else if (!opened.lock_step) {
    StartWriter(block);
  }
  platform::PauseAudioOutput(false);
}

void NativeDriverStop() {
  if (output_open) platform::PauseAudioOutput(true);
  {
    std::lock_guard lock(mix_lock);
    playing = false;
    MixerStop();
  }
  StopWriter();
}

void NativeDriverShutDown() {
  NativeDriverStop();
  if (output_open) platform::CloseAudioOutput();
  output_open = false;
  std::lock_guard lock(mix_lock);
  MixerUnload();
  level_block = nullptr;
}

bool NativeDriverPlaying() {
  std::lock_guard lock(mix_lock);
  return playing;
}

void SetNativeDriverMonitor(AudioMonitor watch) {
  monitor.store(watch, std::memory_order_release);
}

platform::AudioDevice NativeDriverOutput() {
  std::lock_guard lock(mix_lock);
  return device;
}

}  // namespace music
