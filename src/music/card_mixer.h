// SPDX-License-Identifier: GPL-2.0-or-later
// The native driver's sound: the song decoded tick by tick, given the character of the chosen
// card (8-bit mono, 8-bit stereo, or the speaker's 6 bits), held at the mixing rate that the
// speed setting gives, and passed through the card's output filters at the output rate.
//
// Deterministic: the same song, settings and output rate give the same samples, bit for bit.
// Not thread-safe; the native driver serialises every call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "music/card_output.h"

namespace music {

// The card setting: 6 is the Sound Blaster Pro, 4 the PC speaker; 3 (and any other value) the
// Sound Blaster.
SoundCard CardFromSetting(std::uint16_t card);
// The mixing rate in Hz: one sample every `speed` microseconds (60 for a speed of 0), kept
// within 4000..48000 Hz.
int MixingRate(std::uint16_t speed);

inline constexpr std::uint16_t kSongNotAModule = 11;

struct MixerConfig {
  std::uint16_t card = 3;
  std::uint16_t speed = 60;
  int output_rate = 48000;
  bool filters = true;  // the card's analogue filtering; off only for inspection
};

// The four channel volumes (0..64) of one tick, and the output frame at which it is heard.
struct TickLevels {
  std::int64_t frame = 0;
  std::array<std::uint16_t, 4> levels{};
};

// Decodes a song held in memory; 0, or kSongNotAModule. Replaces a song loaded before.
std::uint16_t MixerLoad(const std::uint8_t* data, std::size_t size);
bool MixerHasSong();
// Starts the song from its beginning with these settings; false when nothing can be played.
bool MixerStart(const MixerConfig& config);
bool MixerRunning();
// Renders `frames` stereo frames (left, right) of 16-bit samples at the output rate. Each tick
// begun on the way is reported in `ticks` (at most max_ticks; the count is returned).
int MixerRender(std::int16_t* out, int frames, TickLevels* ticks, int max_ticks);
// The volumes of the tick that the next output frame belongs to.
std::array<std::uint16_t, 4> MixerLevelsNow();
// Output frames rendered since MixerStart.
std::int64_t MixerPosition();
// The output frame at which the song, played once to its loop point, began again (the first
// tick after its end), once rendered; -1 before.
std::int64_t MixerLoopFrame();
void MixerStop();
// Stops and forgets the song.
void MixerUnload();

}  // namespace music
