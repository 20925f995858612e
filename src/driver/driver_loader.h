// SPDX-License-Identifier: GPL-2.0-or-later
// The music driver's file: the entry table at its head and the scrambled image behind it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace driver {

inline constexpr std::size_t kDriverImageSize = 40000;
inline constexpr std::size_t kDriverEntries = 7;
inline constexpr std::size_t kDriverHeadSize = 2 * kDriverEntries;  // 14
// Entry 6 is not code: its offset is where DriverBlock begins.
inline constexpr std::size_t kDriverBlockEntry = 6;

// Takes the 40000-byte DriverImage, reads the seven entry offsets and the image from the file
// and descrambles the image in place; every failure stops the program with a run-time error
// report naming the file. Does nothing when a driver is already loaded.
void LoadDriver(std::string_view name);
// Gives DriverImage back; the entry table keeps its values.
void FreeDriver();

bool DriverLoaded();
// DriverImage (nullptr when not loaded), the number of image bytes the file delivered, and the
// entry offsets as read (counted from the image's first byte).
std::uint8_t* DriverImage();
std::size_t DriverImageLength();
const std::array<std::uint16_t, kDriverEntries>& DriverEntryTable();

}  // namespace driver
