// The scrambling of the driver file's image: the one pair of constants that the loader and the
// tool that prepares driver files share, and the two directions of the transformation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace driver {

// Bit positions by which a stored word is rotated left when descrambled, and the 16-bit mask
// mixed into every word.
inline constexpr unsigned kScrambleRotation = 5;
inline constexpr std::uint16_t kScrambleMask = 0xB6C3;

// Undoes the scrambling of the first n bytes of an image, in place: W = n div 2 words, word k
// rotated left by kScrambleRotation, XORed with W - k and with kScrambleMask. An odd last byte
// stays as it is.
void DescrambleImage(std::uint8_t* image, std::size_t n);

// The inverse: what the tool applies to a plain image before it writes the driver file.
void ScrambleImage(std::uint8_t* image, std::size_t n);

}  // namespace driver
