// SPDX-License-Identifier: GPL-2.0-or-later
// The calls into the loaded music driver, and its data block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace driver {

// The song file name's room in the name buffer, before its zero byte.
inline constexpr std::size_t kNameBufferLength = 254;

// DriverBlock words 0..4: card, speed, third setting, IRQ, I/O base.
void ConfigureDriver(std::uint16_t card, std::uint16_t speed, std::uint16_t third,
                     std::uint16_t irq, std::uint16_t port);
// Entry 1.
void DriverInit();
// Entry 2 with the name; a failure it reports is kept in DriverError.
void LoadModule(std::string_view name);
// Entries 3, 4 and 5; none of them is called after a failed song load.
void StartMusic();
void StopMusic();
void DriverDone();
// The level word of channel 1..4 in DriverBlock; 0 for any other channel and without a driver.
std::uint16_t ChannelLevel(std::uint16_t channel);
std::uint16_t DriverError();
// The name buffer as the driver sees it: the name and its zero byte.
const char* NameBuffer();

}  // namespace driver
