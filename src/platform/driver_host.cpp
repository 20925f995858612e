#include "platform/driver_host.h"

#include "platform/native_driver.h"
#include "platform/native_driver_image.h"

namespace platform {

DriverReturn CallDriver(std::uint8_t* image, std::size_t loaded, std::uint16_t entry,
                        std::uint16_t block_entry, const char* name) {
  const DriverReturn refused{true, kDriverNotRecognised};
  // The driver keeps its settings and levels where its own record says; the program must
  // agree, or the two would never meet.
  const std::optional<std::uint16_t> block_offset = IdentifyNativeDriver(image, loaded);
  if (!block_offset || *block_offset != block_entry) return refused;
  const std::optional<DriverService> service = ServiceAt(image, loaded, entry);
  if (!service) return refused;
  std::uint8_t* block = image + *block_offset;
  switch (*service) {
    case DriverService::kInit:
      NativeDriverInit(block);
      return {};
    case DriverService::kLoadSong: {
      const std::uint16_t code = NativeDriverLoadSong(block, name ? name : "");
      return {code != 0, code};
    }
    case DriverService::kStart:
      NativeDriverStart(block);
      return {};
    case DriverService::kStop:
      NativeDriverStop();
      return {};
    case DriverService::kShutDown:
      NativeDriverShutDown();
      return {};
  }
  return refused;
}

}  // namespace platform
