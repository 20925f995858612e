// SPDX-License-Identifier: GPL-2.0-or-later
#include "driver/driver_calls.h"

#include <algorithm>
#include <array>
#include <bit>

#include "driver/driver_file.h"
#include "driver/driver_loader.h"
#include "platform/driver_host.h"
#include "platform/level_word.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace driver {
namespace {

static_assert(std::endian::native == std::endian::little,
              "DriverBlock's words are little-endian, read as native 16-bit words");

constexpr std::size_t kLevelWordOffset = 10;  // channel c's level at 10 + 2c
constexpr std::uint16_t kLevelChannels = 4;

std::uint16_t driver_error = 0;
std::array<char, kNameBufferLength + 1> name_buffer{};

// DriverBlock's byte offset in DriverImage, as entry 6 gives it. A driver file may put it
// anywhere; bytes that would lie outside the block are neither written nor read.
std::size_t BlockOffset() {
  return DriverEntryTable()[kDriverBlockEntry];
}

void PutBlockWord(std::size_t at, std::uint16_t v) {
  const std::size_t offset = BlockOffset() + at;
  std::uint8_t* image = DriverImage();
  if (offset < kDriverImageSize) image[offset] = static_cast<std::uint8_t>(v & 0xFF);
  if (offset + 1 < kDriverImageSize) image[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t BlockWord(std::size_t at) {
  const std::size_t offset = BlockOffset() + at;
  std::uint8_t* image = DriverImage();
  if (offset + 1 >= kDriverImageSize) {
    return offset < kDriverImageSize ? image[offset] : std::uint16_t{0};
  }
  if (offset % 2 != 0) {
    // No driver writes a word that is not aligned; two byte reads see it as it stands.
    return static_cast<std::uint16_t>(image[offset] | (image[offset + 1] << 8));
  }
  // One 16-bit read: the driver's audio side changes the word at any moment.
  return platform::LoadLevelWord(image + offset);
}

// A far call into the driver at entry 1..5; the trace shows each one.
platform::DriverReturn CallEntry(int entry, const char* name = nullptr) {
  platform::TraceDriver("CallEntry", {entry});
  platform::DriverCall call;
  call.image = DriverImage();
  call.loaded = DriverImageLength();
  call.entry = entry;
  call.offset = DriverEntryTable()[static_cast<std::size_t>(entry)];
  call.block = DriverEntryTable()[kDriverBlockEntry];
  call.name = name;
  call.rotation = kScrambleRotation;
  call.mask = kScrambleMask;
  return platform::CallDriver(call);
}

// The entries that the song load silences when it fails.
bool MusicCallsAllowed() {
  return driver_error == 0 && DriverLoaded();
}

}  // namespace

void ConfigureDriver(std::uint16_t card, std::uint16_t speed, std::uint16_t third,
                     std::uint16_t irq, std::uint16_t port) {
  platform::TraceDriver("ConfigureDriver", {card, speed, third, irq, port});
  if (!DriverLoaded()) return;
  const std::uint16_t words[] = {card, speed, third, irq, port};
  for (std::size_t i = 0; i < std::size(words); ++i) PutBlockWord(2 * i, words[i]);
}

void DriverInit() {
  platform::TraceDriver("DriverInit", {});
  if (DriverLoaded()) CallEntry(1);
}

void LoadModule(std::string_view name) {
  driver_error = 0;
  if (DriverLoaded()) {
    const std::size_t length = std::min(name.size(), kNameBufferLength);
    std::copy_n(name.begin(), length, name_buffer.begin());
    name_buffer[length] = '\0';
    const platform::DriverReturn result = CallEntry(2, name_buffer.data());
    if (result.carry) driver_error = result.ax;
    platform::NoteSongLoadResult(driver_error);
  }
  platform::TraceDriver("LoadModule", {}, driver_error);
}

void StartMusic() {
  platform::TraceDriver("StartMusic", {});
  if (MusicCallsAllowed()) CallEntry(3);
}

void StopMusic() {
  platform::TraceDriver("StopMusic", {});
  if (MusicCallsAllowed()) CallEntry(4);
}

void DriverDone() {
  platform::TraceDriver("DriverDone", {});
  if (MusicCallsAllowed()) CallEntry(5);
}

std::uint16_t ChannelLevel(std::uint16_t channel) {
  std::uint16_t level = 0;
  if (DriverLoaded() && channel >= 1 && channel <= kLevelChannels) {
    level = BlockWord(kLevelWordOffset + 2 * std::size_t{channel});
  }
  platform::TraceLevel(channel, level);
  return level;
}

std::uint16_t DriverError() {
  return driver_error;
}

const char* NameBuffer() {
  return name_buffer.data();
}

}  // namespace driver
