// SPDX-License-Identifier: GPL-2.0-or-later
// The driver host: our native driver's image runs the service its record at the called offset
// names; any other image runs as the code it is, on the emulated PC.
#include "music/driver_image.h"
#include "music/emulated_driver.h"
#include "music/native_driver.h"
#include "platform/driver_host.h"
#include "platform/runtime.h"

namespace platform {

DriverReturn CallDriver(const DriverCall& call) {
  const DriverReturn refused{true, kDriverNotRecognised};
  const std::optional<std::uint16_t> block_offset =
      music::IdentifyNativeDriver(call.image, call.loaded);
  if (!block_offset) {
    // A driver of the period keeps its song's loop point to itself: @song-end cannot wait for it.
    if (call.entry == 3) NoteSongPass(SongPass::kUntold);
    return music::EmulatedDriverCall(call);
  }
  if (call.entry == 1) SayVerbose("driver: our native driver (the song played by libxmp)");
  // The driver keeps its settings and levels where its own record says; the program must
  // agree, or the two would never meet.
  if (*block_offset != call.block) return refused;
  const std::optional<music::DriverService> service =
      music::ServiceAt(call.image, call.loaded, call.offset);
  if (!service) return refused;
  std::uint8_t* block = call.image + *block_offset;
  switch (*service) {
    case music::DriverService::kInit:
      music::NativeDriverInit(block);
      return {};
    case music::DriverService::kLoadSong: {
      const std::uint16_t code = music::NativeDriverLoadSong(block, call.name ? call.name : "");
      return {code != 0, code};
    }
    case music::DriverService::kStart:
      music::NativeDriverStart(block);
      return {};
    case music::DriverService::kStop:
      music::NativeDriverStop();
      return {};
    case music::DriverService::kShutDown:
      music::NativeDriverShutDown();
      return {};
  }
  return refused;
}

}  // namespace platform
