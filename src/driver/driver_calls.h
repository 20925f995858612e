// The calls into the loaded music driver, and its data block.
#pragma once

#include <cstdint>
#include <string_view>

namespace driver {

void ConfigureDriver(std::uint16_t card, std::uint16_t speed, std::uint16_t third,
                     std::uint16_t irq, std::uint16_t port);
void DriverInit();
void LoadModule(std::string_view name);
void StartMusic();
void StopMusic();
void DriverDone();
std::uint16_t ChannelLevel(std::uint16_t channel);
std::uint16_t DriverError();

}  // namespace driver
