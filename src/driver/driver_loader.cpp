// SPDX-License-Identifier: GPL-2.0-or-later
#include "driver/driver_loader.h"

#include <cstring>
#include <string>

#include "driver/driver_file.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace driver {
namespace {

constexpr std::uint16_t kErrorOutOfMemory = 203;

std::uint8_t* driver_image = nullptr;
std::size_t image_length = 0;
std::array<std::uint16_t, kDriverEntries> entry_table{};
bool driver_loaded = false;

}  // namespace

void LoadDriver(std::string_view name) {
  if (driver_loaded) return;
  // The place in a run-time error report is the driver file's name.
  const std::string place(name);

  // A block kept by a load that stopped the program is given back first; only a process that
  // lives on after such a stop (a test's) ever sees one.
  platform::FreeMemory(driver_image, kDriverImageSize);
  driver_image = nullptr;
  std::uint8_t* image = platform::GetMemory(kDriverImageSize);
  if (!image) platform::StopWithError(kErrorOutOfMemory, place);
  // The block is cleared when taken: bytes the file does not fill read as zero.
  std::memset(image, 0, kDriverImageSize);
  driver_image = image;

  if (const std::uint16_t code = platform::OpenDataFile(name)) platform::StopWithError(code, place);

  std::uint16_t failure = 0;
  for (std::size_t k = 0; k < kDriverEntries; ++k) {
    std::uint8_t bytes[2] = {0, 0};
    if (const std::uint16_t code = platform::ReadDataBlock(bytes, 2)) failure = code;
    entry_table[k] = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  }

  std::uint16_t count = 0;
  if (const std::uint16_t code =
          platform::ReadDataBlock(image, static_cast<std::uint16_t>(kDriverImageSize), &count)) {
    failure = code;
    count = 0;
  }
  image_length = count;
  DescrambleImage(image, image_length);

  if (const std::uint16_t code = platform::CloseDataFile()) failure = code;
  if (failure) platform::StopWithError(failure, place);
  driver_loaded = true;
}

void FreeDriver() {
  platform::FreeMemory(driver_image, kDriverImageSize);
  driver_image = nullptr;
  image_length = 0;
  driver_loaded = false;
}

bool DriverLoaded() {
  return driver_loaded;
}

std::uint8_t* DriverImage() {
  return driver_loaded ? driver_image : nullptr;
}

std::size_t DriverImageLength() {
  return driver_loaded ? image_length : 0;
}

const std::array<std::uint16_t, kDriverEntries>& DriverEntryTable() {
  return entry_table;
}

}  // namespace driver
