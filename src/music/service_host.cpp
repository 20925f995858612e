// SPDX-License-Identifier: GPL-2.0-or-later
// The driver host: a far call into the loaded image runs our native driver's service when the
// image is ours and the called offset holds a service record; anything else is never run.
#include "platform/driver_host.h"

#include "music/driver_image.h"
#include "music/native_driver.h"

namespace platform {

DriverReturn CallDriver(std::uint8_t* image, std::size_t loaded, std::uint16_t entry,
                        std::uint16_t block_entry, const char* name) {
  const DriverReturn refused{true, kDriverNotRecognised};
  // The driver keeps its settings and levels where its own record says; the program must
  // agree, or the two would never meet.
  const std::optional<std::uint16_t> block_offset = music::IdentifyNativeDriver(image, loaded);
  if (!block_offset || *block_offset != block_entry) return refused;
  const std::optional<music::DriverService> service = music::ServiceAt(image, loaded, entry);
  if (!service) return refused;
  std::uint8_t* block = image + *block_offset;
  switch (*service) {
    case music::DriverService::kInit:
      music::NativeDriverInit(block);
      return {};
    case music::DriverService::kLoadSong: {
      const std::uint16_t code = music::NativeDriverLoadSong(block, name ? name : "");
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
