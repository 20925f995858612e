// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/dma.h"

#include <array>

#include "pc/memory.h"

namespace pc {
namespace {

// Keeps the registers of four DMA channels and feeds a device the memory bytes they point at. Port
// writes fill a channel's base registers one byte at a time and copy them to the current address
// and count; DmaTakeByte then uses up the current pair, and at the end either reloads it from the
// base or masks the channel. One global object holds the state, and its single flip-flop picks the
// low or high half for whichever 16-bit register is accessed next, so a program clears it through
// port 0Ch before it loads a pair.
struct DmaChannel {
  std::uint16_t base_address = 0;
  std::uint16_t base_count = 0;
  std::uint16_t address = 0;
  std::uint16_t count = 0;
  std::uint8_t page = 0;
  std::uint8_t mode = 0;
  bool masked = true;
};

struct Controller {
  std::array<DmaChannel, 4> channels{};
  bool high_byte = false;  // the flip-flop
  std::uint8_t status = 0;
};

Controller dma;

// The page register of each channel, by port.
int ChannelOfPage(std::uint16_t port) {
  switch (port) {
    case 0x87:
      return 0;
    case 0x83:
      return 1;
    case 0x81:
      return 2;
    case 0x82:
      return 3;
    default:
      return -1;
  }
}

// Replaces one half of the register and turns the flip-flop: from a clear one, 34h then 12h gives
// 1234h.
void WriteHalf(std::uint16_t& reg, std::uint8_t value) {
  reg = dma.high_byte ? static_cast<std::uint16_t>((reg & 0x00FF) | value << 8)
                      : static_cast<std::uint16_t>((reg & 0xFF00) | value);
  dma.high_byte = !dma.high_byte;
}

std::uint8_t ReadHalf(std::uint16_t reg) {
  const auto v = static_cast<std::uint8_t>(dma.high_byte ? reg >> 8 : reg & 0xFF);
  dma.high_byte = !dma.high_byte;
  return v;
}

}  // namespace

void ResetDma() {
  dma = Controller{};
}

bool IsDmaPort(std::uint16_t port) {
  return port <= 0x0F || ChannelOfPage(port) >= 0;
}

void DmaWrite(std::uint16_t port, std::uint8_t value) {
  if (const int page = ChannelOfPage(port); page >= 0) {
    dma.channels[page].page = value;
    return;
  }
  if (port < 8) {
    DmaChannel& c = dma.channels[port / 2];
    if (port % 2 == 0) {
      WriteHalf(c.base_address, value);
      c.address = c.base_address;
    } else {
      WriteHalf(c.base_count, value);
      c.count = c.base_count;
    }
    return;
  }
  switch (port) {
    case 0x0A:
      dma.channels[value & 3].masked = (value & 0x04) != 0;
      break;
    case 0x0B:
      dma.channels[value & 3].mode = value;
      break;
    case 0x0C:
      dma.high_byte = false;
      break;
    case 0x0D:
      // This also masks every channel, since a fresh DmaChannel starts masked.
      ResetDma();
      break;
    case 0x0E:
      for (DmaChannel& c : dma.channels) c.masked = false;
      break;
    case 0x0F:
      for (int i = 0; i < 4; ++i) dma.channels[i].masked = (value & (1 << i)) != 0;
      break;
    default:
      break;  // 08h (command) and 09h (request) change nothing here
  }
}

std::uint8_t DmaRead(std::uint16_t port) {
  if (const int page = ChannelOfPage(port); page >= 0) return dma.channels[page].page;
  if (port < 8) {
    const DmaChannel& c = dma.channels[port / 2];
    return ReadHalf(port % 2 == 0 ? c.address : c.count);
  }
  if (port == 0x08) {
    // The terminal counts are cleared by the read.
    const std::uint8_t status = dma.status;
    dma.status &= 0xF0;
    return status;
  }
  if (port == 0x0F) {
    std::uint8_t mask = 0xF0;
    for (int i = 0; i < 4; ++i) {
      if (dma.channels[i].masked) mask = static_cast<std::uint8_t>(mask | 1 << i);
    }
    return mask;
  }
  return 0xFF;
}

std::optional<std::uint8_t> DmaTakeByte(int channel) {
  DmaChannel& c = dma.channels[channel & 3];
  // Mode bits 3..2: 10 is a read of memory (to the device).
  if (c.masked || (c.mode & 0x0C) != 0x08) return std::nullopt;
  // The page stays as it is during a transfer, since only the 16-bit address steps: counting up
  // with page 1, FFFFh reads 1FFFFh and the next byte comes from 10000h.
  const std::uint8_t byte = Read8((std::uint32_t{c.page} << 16) | c.address);
  c.address = static_cast<std::uint16_t>((c.mode & 0x20) ? c.address - 1 : c.address + 1);
  // The test sees the count before the decrement, so a count of n gives n + 1 bytes: 0 gives one,
  // FFFFh gives 65536.
  if (c.count-- == 0) {
    dma.status = static_cast<std::uint8_t>(dma.status | 1 << (channel & 3));
    if (c.mode & 0x10) {
      c.address = c.base_address;
      c.count = c.base_count;
    } else {
      c.masked = true;
    }
  }
  return byte;
}

}  // namespace pc
