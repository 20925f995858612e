// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/scramble_pair.h"

#include <algorithm>
#include <array>
#include <vector>

namespace music {
namespace {

// Recovers the rotation and mask of a scrambled image by counting, then rewrites the image under
// another pair. Both jobs first undo the loader's descrambling word by word, and both number the
// words from the image's full length, so n must be the same in each call. The search leaves the
// image alone; only the rewriting changes it, in place.
constexpr unsigned kRotations = 16;

std::uint16_t RotateLeft(std::uint16_t v, unsigned bits) {
  bits %= 16;
  if (bits == 0) return v;
  return static_cast<std::uint16_t>((v << bits) | (v >> (16U - bits)));
}

std::uint16_t WordAt(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// One test covers both ends: below first the unsigned subtraction wraps to a huge value. With
// first 3 and count 2, k = 2 wraps, 3 and 4 give 0 and 1 (skipped), 5 gives 2.
bool Skipped(std::size_t k, SkippedWords skipped) {
  return k - skipped.first < skipped.count;
}

// The stored word k, from the word descrambled with (rotation, mask).
std::uint16_t Stored(std::uint16_t plain, std::size_t words, std::size_t k, unsigned rotation,
                     std::uint16_t mask) {
  // Only the low 16 bits of the distance to the end count. Rotating left by 16 - R undoes a
  // rotation left by R; R = 0 becomes 16, which RotateLeft reduces to none.
  const auto mixed = static_cast<std::uint16_t>(words - k);
  return RotateLeft(static_cast<std::uint16_t>(plain ^ mixed ^ mask), 16U - rotation % 16U);
}

}  // namespace

bool BlockLooksDescrambled(const std::uint8_t* image, std::size_t n, std::size_t block) {
  constexpr std::size_t kFirstUntouched = 10;  // word 5
  constexpr std::size_t kBlockBytes = 20;
  if (block + kBlockBytes > n) return false;
  return std::all_of(image + block + kFirstUntouched, image + block + kBlockBytes,
                     [](std::uint8_t b) { return b == 0; });
}

std::optional<ScramblePairFound> FindScramblePair(const std::uint8_t* image, std::size_t n,
                                                  unsigned rotation, std::uint16_t mask,
                                                  SkippedWords skipped) {
  const std::size_t words = n / 2;
  if (words < kLeastZeroWords) return std::nullopt;
  std::vector<std::uint16_t> stored;
  stored.reserve(words);
  // Skipped words leave gaps in stored, so each entry's own k is kept for the W - k term.
  std::vector<std::size_t> index;
  index.reserve(words);
  for (std::size_t k = 0; k < words; ++k) {
    if (Skipped(k, skipped)) continue;
    stored.push_back(Stored(WordAt(image + 2 * k), words, k, rotation, mask));
    index.push_back(k);
  }
  std::vector<std::uint16_t> candidates(stored.size());
  std::array<ScramblePairFound, kRotations> best{};
  for (unsigned r = 1; r < kRotations; ++r) {
    for (std::size_t i = 0; i < stored.size(); ++i) {
      candidates[i] = static_cast<std::uint16_t>(RotateLeft(stored[i], r) ^
                                                 static_cast<std::uint16_t>(words - index[i]));
    }
    // Sorting brings equal masks together, so one pass over the runs finds the most common; on a
    // tie the smallest mask stays.
    std::sort(candidates.begin(), candidates.end());
    ScramblePairFound& found = best[r];
    found.rotation = r;
    for (std::size_t i = 0; i < candidates.size();) {
      std::size_t j = i;
      while (j < candidates.size() && candidates[j] == candidates[i]) ++j;
      if (j - i > found.words) {
        found.words = j - i;
        found.mask = candidates[i];
      }
      i = j;
    }
  }
  const auto top = std::max_element(best.begin() + 1, best.end(),
                                    [](const auto& a, const auto& b) { return a.words < b.words; });
  std::size_t runner_up = 0;
  for (unsigned r = 1; r < kRotations; ++r) {
    if (r != top->rotation) runner_up = std::max(runner_up, best[r].words);
  }
  // With a runner-up of 25, 100 words are enough and 99 are not. Two rotations that tie for the
  // top are refused here too.
  if (top->words < kLeastZeroWords || top->words < kClearMargin * runner_up) return std::nullopt;
  return *top;
}

void Redescramble(std::uint8_t* image, std::size_t n, unsigned from_rotation,
                  std::uint16_t from_mask, unsigned to_rotation, std::uint16_t to_mask,
                  SkippedWords skipped) {
  // An odd last byte belongs to no word and stays as it is.
  const std::size_t words = n / 2;
  for (std::size_t k = 0; k < words; ++k) {
    if (Skipped(k, skipped)) continue;
    std::uint8_t* p = image + 2 * k;
    const std::uint16_t s = Stored(WordAt(p), words, k, from_rotation, from_mask);
    const auto plain = static_cast<std::uint16_t>(RotateLeft(s, to_rotation) ^
                                                  static_cast<std::uint16_t>(words - k) ^ to_mask);
    p[0] = static_cast<std::uint8_t>(plain);
    p[1] = static_cast<std::uint8_t>(plain >> 8);
  }
}

}  // namespace music
