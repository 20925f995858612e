// The music driver's file: the entry table at its head and the scrambled image behind it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace driver {

inline constexpr std::size_t kDriverImageSize = 40000;
inline constexpr std::size_t kDriverEntries = 7;

// Reads the driver file into DriverImage and descrambles it; every failure stops the program.
// Does nothing when a driver is already loaded.
void LoadDriver(std::string_view name);
// Gives DriverImage back.
void FreeDriver();

bool DriverLoaded();
// DriverImage (nullptr when not loaded) and the entry offsets as read.
std::uint8_t* DriverImage();
const std::array<std::uint16_t, kDriverEntries>& DriverEntryTable();

}  // namespace driver
