// SPDX-License-Identifier: GPL-2.0-or-later
#include "picture/artwork.h"

namespace picture {
namespace {

// Selects which artwork block readers get; only the pointer is kept, and null means the built-in
// block.
const std::uint8_t* substitute = nullptr;

}  // namespace

const std::uint8_t* Artwork() {
  return substitute ? substitute : ArtworkBlock;
}

void UseArtwork(const std::uint8_t* block) {
  substitute = block;
}

}  // namespace picture
