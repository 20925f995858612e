#include "driver/driver_loader.h"

namespace driver {
namespace {

std::array<std::uint16_t, kDriverEntries> entry_table{};

}  // namespace

void LoadDriver(std::string_view name) {
  (void)name;
}

void FreeDriver() {}

bool DriverLoaded() {
  return false;
}

std::uint8_t* DriverImage() {
  return nullptr;
}

const std::array<std::uint16_t, kDriverEntries>& DriverEntryTable() {
  return entry_table;
}

}  // namespace driver
