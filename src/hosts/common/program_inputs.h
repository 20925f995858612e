// SPDX-License-Identifier: GPL-2.0-or-later
// What a host hands the layers below from its command line, beyond the platform's own state:
// another artwork block (--artwork), and the lines those layers say for --verbose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hosts {

// A block the program takes in place of one built into it (the artwork): its size, and what
// takes it. A program's main hands it in from above the host.
struct ArtworkSlot {
  std::size_t size = 0;
  void (*use)(const std::uint8_t* block) = nullptr;
};

// Reads the block at `path` (a plain file of exactly the slot's size) and hands it to the
// slot; why it cannot be used, or "".
std::string UseArtworkFile(const std::string& path, const ArtworkSlot& slot);

// From now on the lines the layers below say for --verbose (which driver plays, why a driver of
// the period was ended) go to standard error, after the program's name.
void SayVerboseLines();

}  // namespace hosts
