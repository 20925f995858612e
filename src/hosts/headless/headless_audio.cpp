// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/headless_audio.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <memory>
#include <string>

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

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Audio {
  platform::AudioPull pull = nullptr;
  bool paused = true;
  std::int64_t rendered = 0;
  std::unique_ptr<std::FILE, FileCloser> wav;
  std::string wav_path;
  std::int64_t wav_frames = 0;
};

Audio audio;

void PutLe(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A write that fails is reported once, and the file is given up.
void WavFailed() {
  std::fprintf(stderr, "vorn-capture: cannot write %s (the sound stops there)\n",
               audio.wav_path.c_str());
  audio.wav.reset();
}

void WriteWav(const void* data, std::size_t frames) {
  if (!audio.wav) return;
  if (std::fwrite(data, kBytesPerFrame, frames, audio.wav.get()) != frames) {
    WavFailed();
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

void SetWavOutput(const std::string& path) {
  audio.wav.reset();
  audio.wav_frames = 0;
  if (path.empty()) return;
  audio.wav_path = path;
  audio.wav.reset(std::fopen(path.c_str(), "wb"));
  if (!audio.wav || !WriteWavHeader(audio.wav.get(), 0)) {
    WavFailed();
    return;
  }
  // Sound rendered before the file was named is silence it would have held.
  const std::array<std::int16_t, 2 * kChunkFrames> silence{};
  for (std::int64_t left = audio.rendered; left > 0; left -= kChunkFrames) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, kChunkFrames));
    WriteWav(silence.data(), n);
  }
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
  if (!audio.wav) return;
  if (!WriteWavHeader(audio.wav.get(), audio.wav_frames) || std::fflush(audio.wav.get()) != 0) {
    WavFailed();
    return;
  }
  std::FILE* f = audio.wav.release();
  if (std::fclose(f) != 0) {
    std::fprintf(stderr, "vorn-capture: cannot write %s\n", audio.wav_path.c_str());
  }
}

void ResetAudio() {
  audio.wav.reset();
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
