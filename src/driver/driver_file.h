// SPDX-License-Identifier: GPL-2.0-or-later
// The driver file's image as it is stored: the one pair of constants that the loader and the
// tool that prepares driver files share, the two directions of the scrambling, and the making of
// a whole file (the tool, the tests and the fuzz targets all make theirs here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace driver {

// Bit positions by which a stored word is rotated left when descrambled, and the 16-bit mask
// mixed into every word: our own pair, the one the loader uses.
inline constexpr unsigned kScrambleRotation = 5;
inline constexpr std::uint16_t kScrambleMask = 0xB6C3;

// A scramble pair. Driver files prepared elsewhere use pairs of their own (a rotation of 1 to 15
// positions and any mask); the tool can prepare them too, for the tests that meet such files.
struct ScramblePair {
  unsigned rotation = kScrambleRotation;  // 1..15; taken modulo 16
  std::uint16_t mask = kScrambleMask;
};
inline constexpr ScramblePair kScramblePair{};

// Undoes the scrambling of the first n bytes of an image, in place: W = n div 2 words, word k
// rotated left by the rotation, XORed with W - k and with the mask. An odd last byte stays as it
// is.
void DescrambleImage(std::uint8_t* image, std::size_t n, ScramblePair pair = kScramblePair);

// The inverse: what the tool applies to a plain image before it writes the driver file.
void ScrambleImage(std::uint8_t* image, std::size_t n, ScramblePair pair = kScramblePair);

// A driver file: the entry offsets as 16-bit little-endian words, then the plain image scrambled
// for its length.
std::vector<std::uint8_t> MakeDriverFile(std::span<const std::uint16_t> entries,
                                         std::span<const std::uint8_t> plain_image,
                                         ScramblePair pair = kScramblePair);

}  // namespace driver
