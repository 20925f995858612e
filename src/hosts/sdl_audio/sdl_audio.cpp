// SPDX-License-Identifier: GPL-2.0-or-later
// The window's sound output: an SDL audio device pulling from the music driver, or, when nothing
// hears the sound (no device can be had, or it is muted), the host's own thread pulling at the
// real pace as its clock goes, the sound falling into nothing.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/real_clock.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "hosts/sdl_audio/system_sound.h"
#include "platform/audio_out.h"

namespace platform {
namespace {

constexpr int kRate = 48000;
constexpr int kBufferFrames = 1024;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

using hosts::MonotonicNow;

struct Output {
  AudioPull pull = nullptr;
  AudioDevice device;
  SDL_AudioDeviceID sdl_device = 0;
  bool sdl_audio_started = false;
  bool open = false;
};

Output output;

// SDL's and the system's own messages (a device that cannot be opened, the disk output's
// warning) are not the program's: it says what matters itself, in one line.
void DropSdlMessage(void*, int, SDL_LogPriority, const char*) {}

// What the host chose: the device, and how loud the sound is heard (set on the program's
// thread, read on the device's).
hosts::SoundChoices choices;
std::atomic<int> volume{100};
std::atomic<bool> muted{false};
// The output is paused while the program has it paused or the host holds it.
bool program_paused = true;
bool held = false;

// The device's thread: the first frame of each buffer is heard once what the device already
// holds has played. The music is pulled whether it is heard or not, so that its levels move.
void SDLCALL Callback(void*, Uint8* stream, int length) {
  const int frames = length / static_cast<int>(2 * sizeof(std::int16_t));
  auto* samples = reinterpret_cast<std::int16_t*>(stream);
  output.pull(samples, frames, MonotonicNow() + output.device.latency);
  if (muted.load(std::memory_order_relaxed)) {
    std::memset(stream, 0, static_cast<std::size_t>(length));
    return;
  }
  const int percent = volume.load(std::memory_order_relaxed);
  if (percent >= 100) return;
  for (int i = 0; i < 2 * frames; ++i) {
    samples[i] = static_cast<std::int16_t>(samples[i] * percent / 100);
  }
}

// Nothing hears the sound (no device, SDL's dummy one, or the sound muted): the music is pulled
// on the host's thread as its clock reaches it (CatchUpUnheardSound), so that its levels move
// and no thread runs for it. Only the program's thread touches this.
struct Unheard {
  std::int64_t anchor = 0;  // where the first frame pulled stands on the monotonic clock
  std::int64_t pulled = 0;
  std::vector<std::int16_t> buffer;
};

Unheard unheard;

bool Paused() {
  return program_paused || held;
}

// Whether the music is pulled unheard now, rather than by the device.
bool PulledUnheard() {
  return output.open && !Paused() && (output.sdl_device == 0 || muted.load());
}

// The device plays while the output plays and the sound is not muted; otherwise the music is
// pulled unheard, from now on.
void Route() {
  if (!output.open) return;
  if (output.sdl_device != 0) SDL_PauseAudioDevice(output.sdl_device, Paused() || muted ? 1 : 0);
  unheard.anchor = MonotonicNow();
  unheard.pulled = 0;
}

// Why no device opened, in SDL's words, or for a device named that SDL does not list.
std::string NoDeviceReason() {
  const std::string said = SDL_GetError();
  if (!choices.device.empty() && SDL_WasInit(SDL_INIT_AUDIO) != 0) {
    bool listed = false;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count && !listed; ++i) {
      const char* name = SDL_GetAudioDeviceName(i, 0);
      listed = name != nullptr && choices.device == name;
    }
    if (!listed) return "no device named '" + choices.device + "'";
  }
  return said.empty() ? "none found" : said;
}

// Says once that the show runs without sound, and why.
void SayNoDevice() {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "%s: no audio device (%s); the show runs silent\n", hosts::ProgramName(),
               NoDeviceReason().c_str());
}

bool OpenSdlDevice(AudioDevice& device) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SayNoDevice();
    return false;
  }
  output.sdl_audio_started = true;
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = Callback;
  SDL_AudioSpec have{};
  output.sdl_device = SDL_OpenAudioDevice(choices.device.empty() ? nullptr : choices.device.c_str(),
                                          0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (output.sdl_device == 0) {
    SayNoDevice();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output.sdl_audio_started = false;
    return false;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver != nullptr && std::strcmp(driver, "dummy") == 0) {
    // SDL's device of no sound (chosen with SDL_AUDIODRIVER) would only pull on a thread of its
    // own.
    SDL_CloseAudioDevice(output.sdl_device);
    output.sdl_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output.sdl_audio_started = false;
    return false;
  }
  const bool sounds = driver && std::strcmp(driver, "disk") != 0;
  device.rate = have.freq;
  device.buffer_frames = have.samples;
  // The buffer being filled follows the one the device is playing.
  device.latency = sounds ? static_cast<std::int64_t>(have.samples) * kNanosecondsPerSecond /
                                std::max(have.freq, 1)
                          : 0;
  device.lock_step = false;
  device.real = sounds;
  return true;
}

}  // namespace

bool OpenAudioOutput(AudioPull pull, AudioDevice& device) {
  CloseAudioOutput();
  output.pull = pull;
  program_paused = true;
  device = AudioDevice{};
  if (!OpenSdlDevice(device)) {
    device.rate = kRate;
    device.buffer_frames = kBufferFrames;
    device.latency = 0;
    device.lock_step = false;
    device.real = false;
    // The clock's waits pull it: the driver needs no thread of its own for the levels.
    device.pulled_in_waits = true;
  }
  output.device = device;
  output.open = true;
  unheard.buffer.assign(2 * kBufferFrames, 0);
  return true;
}

void PauseAudioOutput(bool pause) {
  program_paused = pause;
  Route();
}

void CloseAudioOutput() {
  if (!output.open) return;
  if (output.sdl_device != 0) {
    SDL_CloseAudioDevice(output.sdl_device);
    output.sdl_device = 0;
  }
  if (output.sdl_audio_started) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output.sdl_audio_started = false;
  }
  output = Output{};
  unheard = Unheard{};
}

}  // namespace platform

namespace hosts::sdl_audio {

namespace {

int ListAudioDevices() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "%s: no audio device (%s)\n", hosts::ProgramName(), SDL_GetError());
    return 0;
  }
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) std::printf("%s\n", name);
  }
  if (count <= 0) std::fprintf(stderr, "%s: no audio device (none found)\n", hosts::ProgramName());
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_Quit();
  return 0;
}

}  // namespace

int StartSound(const SoundChoices& chosen, bool list_devices) {
  SDL_LogSetOutputFunction(platform::DropSdlMessage, nullptr);
  QuietSystemSound();
  if (list_devices) return ListAudioDevices();
  platform::choices = chosen;
  platform::volume = chosen.volume;
  platform::muted = chosen.muted;
  return -1;
}

void HoldSound(bool hold) {
  platform::held = hold;
  platform::Route();
}

bool ToggleMute() {
  const bool now = !platform::muted.load();
  platform::muted.store(now);
  platform::Route();
  return now;
}

void CatchUpUnheardSound() {
  using platform::unheard;
  if (!platform::PulledUnheard()) return;
  const std::int64_t due = (platform::MonotonicNow() - unheard.anchor) * platform::kRate /
                           platform::kNanosecondsPerSecond;
  while (unheard.pulled < due) {
    const int frames =
        static_cast<int>(std::min<std::int64_t>(due - unheard.pulled, platform::kBufferFrames));
    platform::output.pull(unheard.buffer.data(), frames, platform::kHeardNowhere);
    unheard.pulled += frames;
  }
}

}  // namespace hosts::sdl_audio
