// SPDX-License-Identifier: GPL-2.0-or-later
// ALSA under SDL's sound output (Linux): its messages are not the program's.
// alsa/error.h takes va_list from its includer.
#include <cstdarg>

#include <alsa/error.h>

#include "hosts/sdl_audio/system_sound.h"

namespace hosts::sdl_audio {
namespace {

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietSystemSound() {
  snd_lib_error_set_handler(DropAlsaMessage);
}

}  // namespace hosts::sdl_audio
