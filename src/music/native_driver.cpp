// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/native_driver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "music/card_mixer.h"
#include "music/driver_image.h"
#include "music/level_writer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/system_files.h"

namespace music {
namespace {

constexpr std::size_t kLargestSong = 64u << 20;
constexpr int kTicksPerPull = 32;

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

// Stops the mixing on every way out of the process (an exit from anywhere, such as a library's
// fatal error handler): a device still pulling hears silence.
struct MixingGuard {
  MixingGuard() = default;
  MixingGuard(const MixingGuard&) = delete;
  MixingGuard& operator=(const MixingGuard&) = delete;
  ~MixingGuard() {
    std::lock_guard lock(mix_lock);
    playing = false;
  }
};
MixingGuard mixing_guard;

std::atomic<AudioMonitor> monitor{nullptr};

std::uint16_t WordAt(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void QueueTicks(const TickLevels* ticks, int count, std::int64_t first_frame, std::int64_t heard_at,
                int rate) {
  for (int i = 0; i < count; ++i) {
    QueueLevels(heard_at + (ticks[i].frame - first_frame) * 1'000'000'000 / std::max(rate, 1),
                ticks[i].levels);
  }
}

// Once the song has played to its loop point, when that was heard (for @song-end): on the
// program's clock in lock-step, where the pull's time is the program's.
void NoteFirstPass(std::int64_t first_frame, std::int64_t heard_at) {
  const std::int64_t loop = MixerLoopFrame();
  if (loop < 0 || platform::SongPassNow() == platform::SongPass::kPlayedOnce) return;
  const std::int64_t at =
      heard_at == platform::kHeardNowhere
          ? 0
          : heard_at + (loop - first_frame) * 1'000'000'000 / std::max(device.rate, 1);
  platform::NoteSongPass(platform::SongPass::kPlayedOnce, at);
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
  NoteFirstPass(first_frame, heard_at);
  if (device.lock_step || heard_at == platform::kHeardNowhere) {
    // In lock-step, and where nothing hears the sound, the levels are those of the moment the
    // clock has reached.
    StoreLevels(level_block, MixerLevelsNow());
  } else {
    QueueTicks(ticks.data(), count, first_frame, heard_at, device.rate);
    if (device.pulled_in_waits) StoreHeardLevels(level_block, platform::Now());
  }
  const AudioMonitor watch = monitor.load(std::memory_order_acquire);
  if (watch != nullptr && heard_at != platform::kHeardNowhere) watch(out, frames, heard_at);
}

// The whole file, or why it cannot be had (a DOS error number).
std::uint16_t ReadSongFile(const char* name, std::vector<std::uint8_t>& data) {
  const std::string path = platform::ResolveDataFile(std::string_view(name, ::strnlen(name, 255)));
  // Not blocking: a pipe without a writer must not hold the program up. A folder, a pipe or a
  // device is refused as access denied.
  platform::FileKind kind = platform::FileKind::kOther;
  int error = 0;
  std::FILE* f = platform::OpenPlainFile(path, kind, error);
  if (f == nullptr) {
    return error != 0 ? platform::DosErrorFromErrno(error) : platform::kErrorAccessDenied;
  }
  std::uint16_t code = 0;
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(platform::Utf8Path(path), size_error);
  if (size_error) {
    code = platform::DosErrorFromErrno(size_error.value());
  } else if (size > kLargestSong) {
    code = kSongNotAModule;
  } else {
    data.resize(static_cast<std::size_t>(size));
    data.resize(platform::ReadStream(f, data.data(), data.size(), error));
    code = platform::DosErrorFromErrno(error);
  }
  std::fclose(f);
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
  platform::NoteSongPass(platform::SongPass::kPlaying);
  if (opened.pulled_in_waits) {
    ClearPendingLevels();
  } else if (!opened.lock_step) {
    StartLevelWriter(block);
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
  StopLevelWriter();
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
