// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/headless_audio.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <string>

#include "hosts/common/output_files.h"
#include "hosts/headless/video_writer.h"
#include "platform/audio_out.h"
#include "platform/clock.h"

namespace hosts::headless {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the WAV file's samples are written "
              "as they stand in memory");

constexpr int kChunkFrames = 1024;
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;
constexpr std::size_t kWavHeaderBytes = 44;

struct Audio {
  platform::AudioPull pull = nullptr;
  bool paused = true;
  std::int64_t rendered = 0;
  OutputFile wav;  // its stream is null when there is none, or it failed
  std::int64_t wav_frames = 0;
};

Audio audio;

void PutLe(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A WAV file that fails is given up and removed; the failure ends the run.
void WavFailed(int error) {
  const std::string path = audio.wav.path;
  DiscardOutput(audio.wav);
  OutputFailedWithError("--wav", path, error);
}

void WriteWav(const std::int16_t* data, std::size_t frames) {
  AddVideoSound(data, frames);
  if (!audio.wav.stream) return;
  errno = 0;
  if (std::fwrite(data, kBytesPerFrame, frames, audio.wav.stream) != frames) {
    WavFailed(errno);
    return;
  }
  audio.wav_frames += static_cast<std::int64_t>(frames);
}

bool WriteWavHeader(std::FILE* f, std::int64_t frames) {
  const auto data_bytes = static_cast<std::uint32_t>(
      std::min<std::int64_t>(frames * kBytesPerFrame, 0xFFFFFFFFLL - kWavHeaderBytes));
  std::array<std::uint8_t, kWavHeaderBytes> h{};
  std::copy_n("RIFF", 4, h.begin());
  PutLe(&h[4], data_bytes + 36, 4);
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  PutLe(&h[16], 16, 4);
  PutLe(&h[20], 1, 2);  // PCM
  PutLe(&h[22], kChannels, 2);
  PutLe(&h[24], kAudioRate, 4);
  PutLe(&h[28], kAudioRate * kBytesPerFrame, 4);
  PutLe(&h[32], kBytesPerFrame, 2);
  PutLe(&h[34], 16, 2);
  std::copy_n("data", 4, h.begin() + 36);
  PutLe(&h[40], data_bytes, 4);
  return std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), f) == h.size();
}

}  // namespace

std::int64_t AudioFramesAt(std::int64_t frame) {
  // frame x rate x 359200 / 25175000, rounded to nearest.
  const std::int64_t numerator = frame * kAudioRate * platform::kFrameRateDenominator;
  return (2 * numerator + platform::kFrameRateNumerator) / (2 * platform::kFrameRateNumerator);
}

std::int64_t AudioFramesRendered() {
  return audio.rendered;
}

bool SetWavOutput(const std::string& path) {
  DiscardOutput(audio.wav);
  audio.wav_frames = 0;
  if (path.empty()) return true;
  if (!OpenOutput(path, audio.wav)) return false;
  errno = 0;
  if (!WriteWavHeader(audio.wav.stream, 0)) {
    const int error = errno;
    DiscardOutput(audio.wav);
    errno = error;
    return false;
  }
  // Sound rendered before the file was named is silence it would have held.
  const std::array<std::int16_t, 2 * kChunkFrames> silence{};
  for (std::int64_t left = audio.rendered; left > 0 && audio.wav.stream; left -= kChunkFrames) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, kChunkFrames));
    errno = 0;
    if (std::fwrite(silence.data(), kBytesPerFrame, n, audio.wav.stream) != n) WavFailed(errno);
    audio.wav_frames += static_cast<std::int64_t>(n);
  }
  return true;
}

namespace {

void RenderUpTo(std::int64_t target) {
  std::array<std::int16_t, 2 * kChunkFrames> chunk{};
  while (audio.rendered < target) {
    const int n = static_cast<int>(std::min<std::int64_t>(target - audio.rendered, kChunkFrames));
    if (audio.pull && !audio.paused) {
      const platform::Ticks heard_at = audio.rendered * platform::kTicksPerSecond / kAudioRate;
      audio.pull(chunk.data(), n, heard_at);
    } else {
      std::fill_n(chunk.begin(), 2 * n, std::int16_t{0});
    }
    WriteWav(chunk.data(), static_cast<std::size_t>(n));
    audio.rendered += n;
  }
}

// More sound than the clock has reached means the clock began again: a new run of the program
// in the same process (tests do that). The sound then starts from the clock's frame.
void FollowTheClock(std::int64_t frame) {
  if (audio.rendered > AudioFramesAt(frame)) {
    audio.rendered = AudioFramesAt(std::max<std::int64_t>(frame - 1, 0));
  }
}

}  // namespace

void AudioAdvanceToFrame(std::int64_t frame) {
  FollowTheClock(frame);
  RenderUpTo(AudioFramesAt(frame));
}

void FinishAudio() {
  if (!audio.wav.stream) return;
  // The header counts what the file holds; the file is then moved into place.
  errno = 0;
  if (!WriteWavHeader(audio.wav.stream, audio.wav_frames) || !CommitOutput(audio.wav)) {
    WavFailed(errno);
  }
}

void ResetAudio() {
  DiscardOutput(audio.wav);
  audio = Audio{};
}

}  // namespace hosts::headless

namespace platform {

bool OpenAudioOutput(AudioPull pull, AudioDevice& device) {
  hosts::headless::FollowTheClock(FramesBegun(Now()));
  hosts::headless::audio.pull = pull;
  hosts::headless::audio.paused = true;
  device = AudioDevice{};
  device.rate = hosts::headless::kAudioRate;
  device.lock_step = true;
  return true;
}

void PauseAudioOutput(bool pause) {
  // The sound changes at the instant the driver asks: what lies before it is rendered first.
  hosts::headless::RenderUpTo(Now() * hosts::headless::kAudioRate / kTicksPerSecond);
  hosts::headless::audio.paused = pause;
}

void CloseAudioOutput() {
  hosts::headless::audio.pull = nullptr;
  hosts::headless::audio.paused = true;
}

}  // namespace platform
