// SPDX-License-Identifier: GPL-2.0-or-later
// Finding the scramble pair a driver file was prepared with. A driver holds runs of zero words
// (its buffers and tables); a zero word k of an image of W words, stored as s_k, gives
// rotl(s_k, R) XOR (W - k) = M for the rotation R and mask M it was scrambled with, the same
// M every time. So for each rotation 1..15 the most common value of rotl(s_k, R) XOR (W - k)
// is counted; a pair is taken only when its count reaches kLeastZeroWords and is at least
// kClearMargin times that of every other rotation. Random bytes give counts of two or three.
//
// A run of another word (a pad of NOPs) would be taken for the zeros under a wrong mask: the
// loader's own pair is kept, before any search, when it leaves DriverBlock's words that the
// program never writes (word 5 and the four levels) as the zeros a driver file holds there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace music {

inline constexpr std::size_t kLeastZeroWords = 32;
inline constexpr std::size_t kClearMargin = 4;

struct ScramblePairFound {
  unsigned rotation = 0;
  std::uint16_t mask = 0;
  std::size_t words = 0;  // the zero words that agree on it
};

// The words of an image that the finder leaves out: those the program has written since the
// load (DriverBlock's settings).
struct SkippedWords {
  std::size_t first = 0;
  std::size_t count = 0;
};

// Whether the image as loaded holds zeros in the five words of DriverBlock (at `block`) that the
// program does not write, all of them within the first n bytes.
bool BlockLooksDescrambled(const std::uint8_t* image, std::size_t n, std::size_t block);

// The pair the first n bytes of `image` were scrambled with. The image is as the loader left
// it: descrambled with (rotation, mask).
std::optional<ScramblePairFound> FindScramblePair(const std::uint8_t* image, std::size_t n,
                                                  unsigned rotation, std::uint16_t mask,
                                                  SkippedWords skipped = {});

// Turns the image, descrambled with (from_rotation, from_mask), into the image descrambled with
// (to_rotation, to_mask), in place; the skipped words stay as they are.
void Redescramble(std::uint8_t* image, std::size_t n, unsigned from_rotation,
                  std::uint16_t from_mask, unsigned to_rotation, std::uint16_t to_mask,
                  SkippedWords skipped = {});

}  // namespace music
