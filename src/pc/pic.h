// SPDX-License-Identifier: GPL-2.0-or-later
// The interrupt controller (8259): eight lines, edge-triggered, fixed priorities (line 0
// first), the mask at port 21h, EOI and the read of IRR or ISR at port 20h, the vectors 08h to
// 0Fh (or the base an initialisation sets).
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

inline constexpr std::uint16_t kPicCommandPort = 0x20;
inline constexpr std::uint16_t kPicDataPort = 0x21;
// The mask a PC's BIOS leaves: the timer, the keyboard, the cascade and the floppy open.
inline constexpr std::uint8_t kPicBootMask = 0xB8;

void ResetPic();
void PicWrite(std::uint16_t port, std::uint8_t value);
std::uint8_t PicRead(std::uint16_t port);

// A rising edge on line `line`: its request is latched.
void PicRaise(int line);
// The vector of the line the controller would hand the processor now (unmasked, requested,
// above everything in service), or nothing.
std::optional<std::uint8_t> PicPending();
// The processor takes that interrupt: its request moves into service.
std::uint8_t PicAcknowledge();

}  // namespace pc
