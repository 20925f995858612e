// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/echo.h"

#include <cstdint>
#include <vector>

namespace hosts {
namespace {

// Makes outside text fit to repeat in a message. Characters splits it into pieces, each a whole
// UTF-8 sequence or one escaped byte, and Echo and EchoPath then count, cut and join those pieces.
// Because the cut falls between pieces, it never splits a sequence or an escape.
constexpr std::string_view kCut = "...";

// The text as characters: each a printable UTF-8 sequence, or a byte written as \xNN.
std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0x20 && lead < 0x7F) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    }
    // A sequence that runs past the end of the text fails here, before its missing bytes are read.
    bool good = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; good && k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      good = (next & 0xC0) == 0x80;
      // Each continuation byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
      code = code << 6 | (next & 0x3Fu);
    }
    // Overlong forms, surrogates, code points past U+10FFFF and the C1 controls are escaped.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // A length of 0 has already made good false, so kSmallest is indexed by 1 to 4 only. E0 80 80
    // decodes to 0, below 0x800, and is refused.
    good = good && code >= kSmallest[length] && code <= 0x10FFFF &&
           !(code >= 0xD800 && code <= 0xDFFF) && !(code >= 0x80 && code <= 0x9F);
    if (good) {
      out.emplace_back(text.substr(i, length));
      i += length;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out.push_back(std::string("\\x") + kHex[lead >> 4] + kHex[lead & 0x0F]);
      // Only the lead byte is consumed, so decoding resumes at the very next byte.
      ++i;
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& characters, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += characters[i];
  return out;
}

}  // namespace

std::string Echo(std::string_view text) {
  const std::vector<std::string> characters = Characters(text);
  if (characters.size() <= kEchoCharacters) return Join(characters, 0, characters.size());
  return Join(characters, 0, kEchoCharacters - kCut.size()) + std::string(kCut);
}

std::string EchoPath(std::string_view path) {
  const std::vector<std::string> characters = Characters(path);
  if (characters.size() <= kEchoCharacters) return Join(characters, 0, characters.size());
  // A cut path keeps its last 40 - 3 = 37 pieces after the dots.
  return std::string(kCut) +
         Join(characters, characters.size() - (kEchoCharacters - kCut.size()), characters.size());
}

}  // namespace hosts
