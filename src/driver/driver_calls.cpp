#include "driver/driver_calls.h"

#include "driver/driver_loader.h"

namespace driver {
namespace {

std::uint16_t driver_error = 0;

}  // namespace

void ConfigureDriver(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {}
void DriverInit() {}
void LoadModule(std::string_view) {
  driver_error = 0;
}
void StartMusic() {}
void StopMusic() {}
void DriverDone() {}
std::uint16_t ChannelLevel(std::uint16_t) {
  return 0;
}
std::uint16_t DriverError() {
  return driver_error;
}

}  // namespace driver
