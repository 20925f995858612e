// SPDX-License-Identifier: GPL-2.0-or-later
// Our own music driver, the one the build puts in the driver file. The driver host runs its
// services when the program calls the entries whose records name them.
//
// It takes its settings from DriverBlock at init (card, speed, third setting, IRQ, I/O base),
// loads the song named at the song load with a module library, plays it from the start service
// on the audio output's side, and keeps DriverBlock's four level words current there: each a
// channel's volume (0..64), stored as one atomic 16-bit write when the tick it belongs to is
// heard. The stop service ends the playing within one audio buffer; the shut-down service
// releases the output and the song, after which nothing touches the image.
#pragma once

#include <cstdint>

#include "platform/audio_out.h"

namespace music {

void NativeDriverInit(std::uint8_t* block);
// 0, or why the song cannot be played: 2 no such file, 3 no such folder, 5 a folder or not
// readable, 11 not a module the driver can play (or any other file system error number).
std::uint16_t NativeDriverLoadSong(std::uint8_t* block, const char* name);
void NativeDriverStart(std::uint8_t* block);
void NativeDriverStop();
void NativeDriverShutDown();

// For inspection: whether the song is playing, and the output it plays into.
bool NativeDriverPlaying();
platform::AudioDevice NativeDriverOutput();
// For measurement: a function that sees every buffer the output pulls, on the audio side,
// with the time its first frame is heard. nullptr for none.
using AudioMonitor = void (*)(const std::int16_t* frames, int count, std::int64_t heard_at);
void SetNativeDriverMonitor(AudioMonitor monitor);

}  // namespace music
