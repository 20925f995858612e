// SPDX-License-Identifier: GPL-2.0-or-later
#include "driver/driver_file.h"

namespace driver {
namespace {

// Converts a driver image between plain and scrambled form, one little-endian 16-bit word at a
// time, and builds whole driver files. DescrambleImage and ScrambleImage undo each other when
// given the same pair and the same length. MakeDriverFile leaves the entry words plain and
// scrambles what follows them.
static_assert(kScrambleRotation >= 1 && kScrambleRotation <= 15);

constexpr std::uint16_t RotateLeft(std::uint16_t v, unsigned bits) {
  bits &= 15U;
  // The second mask turns a shift of 16 into 0, so a rotation of 0 gives v back.
  return static_cast<std::uint16_t>((v << bits) | (v >> ((16U - bits) & 15U)));
}

constexpr std::uint16_t RotateRight(std::uint16_t v, unsigned bits) {
  bits &= 15U;
  return static_cast<std::uint16_t>((v >> bits) | (v << ((16U - bits) & 15U)));
}

std::uint16_t WordAt(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void PutWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

void DescrambleImage(std::uint8_t* image, std::size_t n, ScramblePair pair) {
  const std::size_t words = n / 2;
  for (std::size_t k = 0; k < words; ++k) {
    // Counts down to 1 at the last word, so a length that differs by one word changes every word's
    // key.
    const auto mixed = static_cast<std::uint16_t>(words - k);
    std::uint8_t* p = image + 2 * k;
    PutWord(p,
            static_cast<std::uint16_t>(RotateLeft(WordAt(p), pair.rotation) ^ mixed ^ pair.mask));
  }
}

void ScrambleImage(std::uint8_t* image, std::size_t n, ScramblePair pair) {
  const std::size_t words = n / 2;
  for (std::size_t k = 0; k < words; ++k) {
    const auto mixed = static_cast<std::uint16_t>(words - k);
    std::uint8_t* p = image + 2 * k;
    // The XOR comes before the rotation, the reverse of descrambling: a lone word 0 becomes
    // 0xB6C2, then 0x15B6.
    PutWord(p,
            RotateRight(static_cast<std::uint16_t>(WordAt(p) ^ mixed ^ pair.mask), pair.rotation));
  }
}

std::vector<std::uint8_t> MakeDriverFile(std::span<const std::uint16_t> entries,
                                         std::span<const std::uint8_t> plain_image,
                                         ScramblePair pair) {
  std::vector<std::uint8_t> file(2 * entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) PutWord(file.data() + 2 * i, entries[i]);
  file.insert(file.end(), plain_image.begin(), plain_image.end());
  // The address is taken after the insert, which may move the vector's storage.
  ScrambleImage(file.data() + 2 * entries.size(), plain_image.size(), pair);
  return file;
}

}  // namespace driver
