// SPDX-License-Identifier: GPL-2.0-or-later
// The image of our own music driver, as it stands in the driver file: what the driver host
// recognises before it runs anything, and what the tool that prepares the driver file writes.
//
//   image offset 0   identification record (16 bytes):
//                      0  8  magic "VORNDRV" and 1Ah
//                      8  2  format version (1)
//                     10  2  offset of DriverBlock (even, at most 39980)
//                     12  2  number of service records (5)
//                     14  2  image length in bytes
//   at each entry    service record (8 bytes):
//                      0  4  tag "VSRV"
//                      4  1  service code (1 init, 2 load song, 3 start, 4 stop, 5 shut down)
//                      5  1  the service code's complement (code XOR FFh)
//                      6  2  zero
//   at entry 6       DriverBlock (20 bytes): settings in words 0..4, levels in words 6..9
//
// All values are little-endian. The records hold no machine code: the host runs the service a
// record names, and runs nothing for any other bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace music {

inline constexpr std::size_t kDriverBlockLimit = 40000;  // the 40000-byte DriverImage
inline constexpr std::size_t kDriverBlockBytes = 20;
inline constexpr std::size_t kIdentificationBytes = 16;
inline constexpr std::size_t kServiceRecordBytes = 8;
inline constexpr std::uint16_t kNativeDriverVersion = 1;
inline constexpr std::array<std::uint8_t, 8> kNativeDriverMagic = {'V', 'O', 'R', 'N',
                                                                   'D', 'R', 'V', 0x1A};
inline constexpr std::array<std::uint8_t, 4> kServiceTag = {'V', 'S', 'R', 'V'};

enum class DriverService : std::uint8_t {
  kInit = 1,
  kLoadSong = 2,
  kStart = 3,
  kStop = 4,
  kShutDown = 5,
};

// DriverBlock's words, by byte offset.
inline constexpr std::size_t kBlockCard = 0;
inline constexpr std::size_t kBlockSpeed = 2;
inline constexpr std::size_t kBlockThird = 4;
inline constexpr std::size_t kBlockIrq = 6;
inline constexpr std::size_t kBlockPort = 8;
inline constexpr std::size_t kBlockFirstLevel = 12;  // channel c's level at 10 + 2c
inline constexpr int kLevelChannels = 4;

struct NativeDriverImage {
  std::vector<std::uint8_t> bytes;         // the plain image
  std::array<std::uint16_t, 7> entries{};  // the driver file's head
};

// Our driver's image and its entry table.
NativeDriverImage BuildNativeDriverImage();

// DriverBlock's offset when the first `loaded` bytes of an image hold a valid identification
// record of our driver; nothing for any other bytes.
std::optional<std::uint16_t> IdentifyNativeDriver(const std::uint8_t* image, std::size_t loaded);
// The service whose record stands at offset, wholly inside the loaded bytes; nothing otherwise.
std::optional<DriverService> ServiceAt(const std::uint8_t* image, std::size_t loaded,
                                       std::uint16_t offset);

}  // namespace music
