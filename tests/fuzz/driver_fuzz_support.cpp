// SPDX-License-Identifier: GPL-2.0-or-later
#include "driver_fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/driver_calls.h"
#include "driver/driver_loader.h"
#include "hosts/headless/headless_backend.h"
#include "music/native_driver.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/vga.h"

namespace vorn_fuzz {
namespace {

// Stays empty until StartMachine has made the folder, which is how a second call knows to do
// nothing. PutDataFile needs it set, or its path would start at the root directory.
std::string folder;
// RunLife is handed to RunProgram without arguments, so RunDriverLife passes a run's settings in,
// and takes the loudest level back, through these variables.
std::uint16_t run_card = 3;
std::uint16_t run_speed = 60;
int run_frames = 0;
std::uint16_t run_loudest = 0;

void RunLife() {
  driver::LoadDriver("VORN2_2.dat");
  driver::ConfigureDriver(run_card, run_speed, 1, 5, 0x220);
  driver::DriverInit();
  driver::LoadModule("VORN2_1.dat");
  driver::StartMusic();
  // Frames count from 1, so with run_frames at 0 the music is started and stopped with no wait and
  // no level read.
  for (int f = 1; f <= run_frames; ++f) {
    platform::backend::SleepUntil(platform::FrameStart(f), false);
    for (std::uint16_t channel = 0; channel <= 5; ++channel) {
      run_loudest = std::max(run_loudest, driver::ChannelLevel(channel));
    }
  }
  driver::StopMusic();
  driver::DriverDone();
  driver::FreeDriver();
}

}  // namespace

void StartMachine() {
  if (!folder.empty()) return;
  // mkdtemp overwrites the X's in place, so this has to be a writable array.
  char pattern[] = "/tmp/vorn-fuzz-XXXXXX";
  if (!::mkdtemp(pattern)) std::abort();
  folder = pattern;
  // The run-time error reports go nowhere; libFuzzer reports on standard error.
  const int devnull = ::open("/dev/null", O_WRONLY);
  ::dup2(devnull, 1);
  ::close(devnull);
  platform::SetDataDirectories({folder});
}

void PutDataFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = folder + "/" + name;
  // Mode "wb" empties an existing file first, so a short input keeps no tail of a longer one
  // before it; size 0 leaves an empty file.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

DriverLife RunDriverLife(std::uint16_t card, std::uint16_t speed, int frames, bool quiet) {
  // Cleared here because a run that ends before its first level reading would otherwise report the
  // previous run's value.
  run_loudest = 0;
  run_card = card;
  run_speed = speed;
  run_frames = frames;
  platform::SetMemoryBudget(platform::kDefaultMemoryBudget);
  platform::ResetVga();
  platform::ResetKeyboard();
  hosts::headless::Configure({});
  const int saved_stderr = quiet ? ::dup(2) : -1;
  if (quiet) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 2);
    ::close(devnull);
  }
  DriverLife life;
  life.exit_code = platform::RunProgram(RunLife);
  if (saved_stderr >= 0) {
    ::dup2(saved_stderr, 2);
    ::close(saved_stderr);
  }
  // A run-time error ends the program without giving the image back; the process would end
  // there, and the next run here must start from nothing.
  driver::FreeDriver();
  if (driver::DriverLoaded() || music::NativeDriverPlaying()) __builtin_trap();
  life.song_error = driver::DriverError();
  life.loudest = run_loudest;
  return life;
}

std::vector<std::uint8_t> SmallModule() {
  // The header takes 1084 bytes and the pattern 64 rows of 4 channels of 4 bytes, 1024 in all; the
  // sample's bytes are appended last.
  std::vector<std::uint8_t> mod(1084 + 1024, 0);
  const char title[] = "fuzz seed";
  for (std::size_t i = 0; i + 1 < sizeof title; ++i) mod[i] = static_cast<std::uint8_t>(title[i]);
  // Sample 1: 32 bytes (16 words), full volume, looping over all of it.
  std::uint8_t* sample = &mod[20];
  sample[23] = 16;
  sample[25] = 64;
  sample[29] = 16;
  mod[950] = 1;    // one order
  mod[951] = 127;  // restart
  mod[952] = 0;    // pattern 0
  mod[1080] = 'M';
  mod[1081] = '.';
  mod[1082] = 'K';
  mod[1083] = '.';
  // Notes on the four channels every four rows, with slides, arpeggios and volume changes.
  const std::uint16_t periods[] = {428, 381, 339, 320};
  const std::uint8_t effects[][2] = {{0x0A, 0x04}, {0x00, 0x37}, {0x0C, 0x20}, {0x04, 0x44}};
  for (int row = 0; row < 64; row += 4) {
    for (int channel = 0; channel < 4; ++channel) {
      std::uint8_t* cell = &mod[1084 + static_cast<std::size_t>(row * 16 + channel * 4)];
      // The notes shift by one channel every fourth row: row 4, channel 1 gives index (1 + 1) % 4
      // = 2, period 339 or 0x153, stored as 0x01 and 0x53.
      const std::uint16_t period = periods[(row / 4 + channel) % 4];
      cell[0] = static_cast<std::uint8_t>(0x00 | (period >> 8));
      cell[1] = static_cast<std::uint8_t>(period & 0xFF);
      cell[2] = static_cast<std::uint8_t>(0x10 | effects[channel][0]);
      cell[3] = effects[channel][1];
    }
  }
  // Samples are signed bytes: 16 at +96, then 16 at -96, one square wave per loop.
  for (int i = 0; i < 32; ++i) mod.push_back(i < 16 ? 0x60 : 0xA0);
  return mod;
}

}  // namespace vorn_fuzz
