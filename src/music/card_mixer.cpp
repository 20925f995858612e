// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/card_mixer.h"

// xmp.h includes emscripten.h inside its extern "C" when built for the web, and that header's
// templates need C++ linkage: it comes first.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <xmp.h>

#include <algorithm>
#include <cmath>

namespace music {
namespace {

constexpr int kMinMixingRate = 4000;
constexpr int kMaxMixingRate = 48000;
constexpr std::uint16_t kDefaultSpeed = 60;
constexpr std::uint16_t kCardSoundBlasterPro = 6;
constexpr std::uint16_t kCardPcSpeaker = 4;

// The longest tick: 2.5 s / 32 bpm at the highest mixing rate, with room to spare.
constexpr int kTickCapacity = 8192;
constexpr int kNominalTicksPerSecond = 50;

struct Mixer {
  xmp_context context = nullptr;
  bool has_song = false;
  bool running = false;
  MixerConfig config;
  SoundCard card = SoundCard::kSoundBlaster;
  std::int64_t mix_rate = 0;
  std::int64_t output_rate = 0;
  // The tick being heard: its mixing samples (left, right) from tick_start on.
  std::array<std::int8_t, 2 * kTickCapacity> tick{};
  std::int64_t tick_start = 0;
  std::int64_t tick_length = 0;
  std::array<std::uint16_t, 4> tick_levels{};
  std::int64_t position = 0;     // output frames rendered
  std::int64_t loop_frame = -1;  // where the song began again after its first pass
  std::array<OutputChannel, 2> channels{};
};

Mixer mixer;

// The speaker's 64 levels: the 8-bit sample, driven a little harder (the speaker loses the bass
// below its high-pass, and its driver uses the whole pulse-width range), then its top six bits,
// centred.
constexpr int kSpeakerGainNumerator = 5;
constexpr int kSpeakerGainDenominator = 4;

int SpeakerLevel(int v) {
  const int driven = std::clamp(v * kSpeakerGainNumerator / kSpeakerGainDenominator, -128, 127);
  return ((driven + 128) >> 2) * 4 - 126;
}

std::int64_t MixSampleOf(std::int64_t frame) {
  return frame * mixer.mix_rate / mixer.output_rate;
}

// The first output frame whose mixing sample is `sample` or later.
std::int64_t FrameOfSample(std::int64_t sample) {
  return (sample * mixer.output_rate + mixer.mix_rate - 1) / mixer.mix_rate;
}

// Decodes the next tick into the tick buffer; a tick that the player cannot give is silence.
void NextTick() {
  mixer.tick_start += mixer.tick_length;
  xmp_frame_info info{};
  const bool played = xmp_play_frame(mixer.context) == 0;
  if (played) xmp_get_frame_info(mixer.context, &info);
  // The player counts the song's passes: the first tick of the second begins at the loop point.
  if (played && info.loop_count > 0 && mixer.loop_frame < 0) {
    mixer.loop_frame = FrameOfSample(mixer.tick_start);
  }
  const bool mono = mixer.card != SoundCard::kSoundBlasterPro;
  const int stride = mono ? 1 : 2;
  const int samples =
      played && info.buffer ? std::min(info.buffer_size / stride, kTickCapacity) : 0;
  if (samples <= 0) {
    mixer.tick_length = std::max<std::int64_t>(1, mixer.mix_rate / kNominalTicksPerSecond);
    mixer.tick_length = std::min<std::int64_t>(mixer.tick_length, kTickCapacity);
    std::fill(mixer.tick.begin(), mixer.tick.begin() + 2 * mixer.tick_length, 0);
    mixer.tick_levels = {};
    return;
  }
  const auto* data = static_cast<const std::int8_t*>(info.buffer);
  for (int i = 0; i < samples; ++i) {
    mixer.tick[2 * i] = data[stride * i];
    mixer.tick[2 * i + 1] = data[stride * i + stride - 1];
  }
  mixer.tick_length = samples;
  for (int c = 0; c < 4; ++c) {
    mixer.tick_levels[c] = std::min<std::uint16_t>(info.channel_info[c].volume, 64);
  }
}

// Makes the tick buffer hold `sample`, reporting every tick begun.
void ReachSample(std::int64_t sample, TickLevels* ticks, int max_ticks, int& count) {
  while (sample >= mixer.tick_start + mixer.tick_length) {
    NextTick();
    if (ticks && count < max_ticks) {
      ticks[count++] = TickLevels{FrameOfSample(mixer.tick_start), mixer.tick_levels};
    }
  }
}

}  // namespace

SoundCard CardFromSetting(std::uint16_t card) {
  if (card == kCardSoundBlasterPro) return SoundCard::kSoundBlasterPro;
  if (card == kCardPcSpeaker) return SoundCard::kPcSpeaker;
  return SoundCard::kSoundBlaster;
}

int MixingRate(std::uint16_t speed) {
  if (speed == 0) speed = kDefaultSpeed;
  const int rate = (2'000'000 / speed + 1) / 2;  // 1e6 / speed, rounded
  return std::clamp(rate, kMinMixingRate, kMaxMixingRate);
}

std::uint16_t MixerLoad(const std::uint8_t* data, std::size_t size) {
  MixerUnload();
  mixer.context = xmp_create_context();
  if (!mixer.context || !data || size == 0) return kSongNotAModule;
  // libxmp takes the data as writable but only reads it.
  if (xmp_load_module_from_memory(mixer.context, const_cast<std::uint8_t*>(data),
                                  static_cast<long>(size)) != 0) {
    return kSongNotAModule;
  }
  mixer.has_song = true;
  return 0;
}

bool MixerHasSong() {
  return mixer.has_song;
}

bool MixerStart(const MixerConfig& config) {
  MixerStop();
  if (!mixer.has_song || config.output_rate <= 0) return false;
  mixer.config = config;
  mixer.card = CardFromSetting(config.card);
  mixer.mix_rate = MixingRate(config.speed);
  mixer.output_rate = config.output_rate;
  const bool stereo = mixer.card == SoundCard::kSoundBlasterPro;
  const int format = XMP_FORMAT_8BIT | (stereo ? 0 : XMP_FORMAT_MONO);
  if (xmp_start_player(mixer.context, static_cast<int>(mixer.mix_rate), format) != 0) return false;
  // Period mixers took the nearest sample, and the Pro's two channels stood hard apart.
  xmp_set_player(mixer.context, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
  xmp_set_player(mixer.context, XMP_PLAYER_DSP, 0);
  xmp_set_player(mixer.context, XMP_PLAYER_MIX, 100);
  mixer.tick_start = 0;
  mixer.tick_length = 0;
  mixer.tick_levels = {};
  mixer.position = 0;
  mixer.loop_frame = -1;
  mixer.channels = CardChannels(mixer.card, config.output_rate, config.filters);
  mixer.running = true;
  return true;
}

bool MixerRunning() {
  return mixer.running;
}

int MixerRender(std::int16_t* out, int frames, TickLevels* ticks, int max_ticks) {
  int count = 0;
  if (!mixer.running) {
    std::fill(out, out + 2 * std::max(frames, 0), std::int16_t{0});
    return 0;
  }
  for (int f = 0; f < frames; ++f) {
    const std::int64_t sample = MixSampleOf(mixer.position);
    ReachSample(sample, ticks, max_ticks, count);
    const auto i = static_cast<std::size_t>(sample - mixer.tick_start);
    const int left = mixer.tick[2 * i];
    const int right = mixer.tick[2 * i + 1];
    switch (mixer.card) {
      case SoundCard::kSoundBlaster: {
        const std::int16_t v = ToOutput(mixer.channels[0].Run(left));
        out[2 * f] = v;
        out[2 * f + 1] = v;
        break;
      }
      case SoundCard::kSoundBlasterPro:
        out[2 * f] = ToOutput(mixer.channels[0].Run(left));
        out[2 * f + 1] = ToOutput(mixer.channels[1].Run(right));
        break;
      case SoundCard::kPcSpeaker: {
        const std::int16_t v = ToOutput(mixer.channels[0].Run(SpeakerLevel(left)));
        out[2 * f] = v;
        out[2 * f + 1] = v;
        break;
      }
    }
    ++mixer.position;
  }
  // The tick of the next frame is known now, so the levels heard next are too.
  ReachSample(MixSampleOf(mixer.position), ticks, max_ticks, count);
  return count;
}

std::array<std::uint16_t, 4> MixerLevelsNow() {
  return mixer.running ? mixer.tick_levels : std::array<std::uint16_t, 4>{};
}

std::int64_t MixerPosition() {
  return mixer.position;
}

std::int64_t MixerLoopFrame() {
  return mixer.loop_frame;
}

void MixerStop() {
  if (mixer.running) xmp_end_player(mixer.context);
  mixer.running = false;
}

void MixerUnload() {
  MixerStop();
  if (mixer.has_song) xmp_release_module(mixer.context);
  mixer.has_song = false;
  if (mixer.context) xmp_free_context(mixer.context);
  mixer.context = nullptr;
}

}  // namespace music
