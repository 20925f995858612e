// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/pic.h"

#include <bit>

namespace pc {
namespace {

struct Pic {
  std::uint8_t mask = kPicBootMask;
  std::uint8_t requests = 0;    // IRR
  std::uint8_t in_service = 0;  // ISR
  std::uint8_t vector_base = 0x08;
  bool read_isr = false;
  // The initialisation word port 21h expects next (2, 3 or 4), or 0 for the mask.
  int init_word = 0;
  bool single = false;
  bool with_icw4 = false;
};

Pic pic;

// The line with the highest priority among `bits`, or 8 for none.
int FirstLine(std::uint8_t bits) {
  return std::countr_zero(bits);
}

}  // namespace

void ResetPic() {
  pic = Pic{};
}

void PicWrite(std::uint16_t port, std::uint8_t value) {
  if (port == kPicDataPort) {
    // ICW2 gives the vector base; ICW3 and ICW4 are taken and change nothing here.
    switch (pic.init_word) {
      case 2:
        pic.vector_base = value & 0xF8;
        pic.init_word = !pic.single ? 3 : pic.with_icw4 ? 4 : 0;
        return;
      case 3:
        pic.init_word = pic.with_icw4 ? 4 : 0;
        return;
      case 4:
        pic.init_word = 0;
        return;
      default:
        break;
    }
    pic.mask = value;
    return;
  }
  if (value & 0x10) {
    // ICW1: a new initialisation, everything cleared.
    pic.mask = 0;
    pic.requests = 0;
    pic.in_service = 0;
    pic.read_isr = false;
    pic.with_icw4 = (value & 0x01) != 0;
    pic.single = (value & 0x02) != 0;
    pic.init_word = 2;
    return;
  }
  if (value & 0x08) {
    // OCW3: which register a read of port 20h gives.
    if (value & 0x02) pic.read_isr = (value & 0x01) != 0;
    return;
  }
  // OCW2: the EOIs.
  switch (value & 0xE0) {
    case 0x20:  // non-specific
    case 0xA0: {
      const int line = FirstLine(pic.in_service);
      if (line < 8) pic.in_service = static_cast<std::uint8_t>(pic.in_service & ~(1U << line));
      break;
    }
    case 0x60:  // specific
    case 0xE0:
      pic.in_service = static_cast<std::uint8_t>(pic.in_service & ~(1U << (value & 7)));
      break;
    default:
      break;
  }
}

std::uint8_t PicRead(std::uint16_t port) {
  if (port == kPicDataPort) return pic.mask;
  return pic.read_isr ? pic.in_service : pic.requests;
}

void PicRaise(int line) {
  if (line >= 0 && line < 8) pic.requests = static_cast<std::uint8_t>(pic.requests | 1U << line);
}

std::optional<std::uint8_t> PicPending() {
  const int line = FirstLine(pic.requests & static_cast<std::uint8_t>(~pic.mask));
  if (line >= 8 || FirstLine(pic.in_service) <= line) return std::nullopt;
  return static_cast<std::uint8_t>(pic.vector_base + line);
}

std::uint8_t PicAcknowledge() {
  const int line = FirstLine(pic.requests & static_cast<std::uint8_t>(~pic.mask));
  if (line >= 8) return static_cast<std::uint8_t>(pic.vector_base + 7);  // spurious
  pic.requests = static_cast<std::uint8_t>(pic.requests & ~(1U << line));
  pic.in_service = static_cast<std::uint8_t>(pic.in_service | 1U << line);
  return static_cast<std::uint8_t>(pic.vector_base + line);
}

}  // namespace pc
