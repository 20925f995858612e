// SPDX-License-Identifier: GPL-2.0-or-later
// The DMA controller (8237) for channels 0 to 3: the address and count registers behind the
// byte flip-flop (ports 00h to 07h), the page registers (87h, 83h, 81h, 82h), mode, masks,
// master clear and status (08h to 0Fh). A device takes bytes from memory through its channel,
// single or auto-initialised; the Sound Blaster uses channel 1.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

void ResetDma();
// True when the port is one of the controller's.
bool IsDmaPort(std::uint16_t port);
void DmaWrite(std::uint16_t port, std::uint8_t value);
std::uint8_t DmaRead(std::uint16_t port);

// The next byte of a memory-to-device transfer on `channel`, or nothing while the channel is
// masked or not set up to read memory. At the end of the count the channel starts again from
// its base (auto-initialisation) or masks itself.
std::optional<std::uint8_t> DmaTakeByte(int channel);

}  // namespace pc
