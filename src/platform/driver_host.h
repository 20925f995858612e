// SPDX-License-Identifier: GPL-2.0-or-later
// The platform's side of a far call into the loaded music driver. The host looks at the image
// and runs the service that the record at the called offset names; any image it does not
// recognise as our native driver is never run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// What the driver leaves for its caller: the carry flag (set on failure) and AX.
struct DriverReturn {
  bool carry = false;
  std::uint16_t ax = 0;
};

// The code of every call that finds no service to run.
inline constexpr std::uint16_t kDriverNotRecognised = 1;

// Calls the driver in `image` (the 40000-byte block, of which `loaded` bytes came from the
// file) at image offset `entry`; `block` is where the program keeps DriverBlock (entry 6).
// `name` is what DS:DX addresses: the zero-terminated song file name for the song load,
// nullptr otherwise. The host runs a service only for our driver's image whose DriverBlock is
// where the program has it; any other call returns with the carry set and
// kDriverNotRecognised.
DriverReturn CallDriver(std::uint8_t* image, std::size_t loaded, std::uint16_t entry,
                        std::uint16_t block, const char* name);

}  // namespace platform
