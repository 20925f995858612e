// SPDX-License-Identifier: GPL-2.0-or-later
// The platform's side of a far call into the loaded music driver. The host looks at the image:
// our native driver's records run its services, and any other image runs as the 16-bit code it
// is, on an emulated PC.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// What the driver leaves for its caller: the carry flag (set on failure) and AX.
struct DriverReturn {
  bool carry = false;
  std::uint16_t ax = 0;
};

// The code of a call that could run nothing (our native image, broken).
inline constexpr std::uint16_t kDriverNotRecognised = 1;

struct DriverCall {
  std::uint8_t* image = nullptr;  // the 40000-byte DriverImage
  std::size_t loaded = 0;         // the image bytes that came from the file
  int entry = 0;                  // 1..5
  std::uint16_t offset = 0;       // the entry's offset in the image
  std::uint16_t block = 0;        // entry 6: where the program keeps DriverBlock
  // What DS:DX addresses: the zero-terminated song file name for the song load, else nullptr.
  const char* name = nullptr;
  // The scramble pair the loader undid.
  unsigned rotation = 0;
  std::uint16_t mask = 0;
};

// Calls the driver: entry 1 initialises, 2 loads the song named, 3 starts the playing, 4 stops
// it, 5 shuts the driver down (the program's last call; nothing touches DriverImage after it,
// nor after a song load that failed).
DriverReturn CallDriver(const DriverCall& call);

}  // namespace platform
