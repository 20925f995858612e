// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC's megabyte: every access of its processor and its DMA controller lands here,
// and nowhere else. Addresses wrap at 1 MB (the A20 line is off). The top 64 KB are the ROM,
// which the processor cannot write. One paragraph-aligned window of it is the program's own
// DriverImage: the processor reads and writes those very bytes.
//
// The four level words of DriverBlock are the one part of the window that the program reads
// while the driver plays. The processor's writes to them can be handed to a sink instead, which
// stores them in the image when their sound is heard; the processor meanwhile reads back what it
// wrote. Without a sink they are written through, each word as one 16-bit store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {

inline constexpr std::uint32_t kMemoryBytes = 1U << 20;
inline constexpr std::uint32_t kAddressMask = kMemoryBytes - 1;
inline constexpr std::uint32_t kRomBase = 0xF0000;
inline constexpr int kLevelWords = 4;

// The linear address of segment:offset, wrapped.
constexpr std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
  return ((std::uint32_t{segment} << 4) + offset) & kAddressMask;
}

// All of the megabyte zero, no window, no sink.
void ResetMemory();

// Makes the `size` bytes at `bytes` the memory at linear address `base` (paragraph-aligned,
// below the ROM). The bytes stay the caller's.
void MapImage(std::uint8_t* bytes, std::uint32_t base, std::uint32_t size);
void UnmapImage();

// Where the processor's writes to the four level words go: `sink` gets the word's index (0..3)
// and its new value. `first` is the first level word's offset in the image; at an odd one
// (where no driver puts them) they are written through.
using LevelSink = void (*)(int word, std::uint16_t value);
void DivertLevelWords(std::uint32_t first, LevelSink sink);

std::uint8_t Read8(std::uint32_t address);
std::uint16_t Read16(std::uint32_t address);
std::uint32_t Read32(std::uint32_t address);
// Writes from the processor (the ROM is left as it is).
void Write8(std::uint32_t address, std::uint8_t value);
void Write16(std::uint32_t address, std::uint16_t value);
void Write32(std::uint32_t address, std::uint32_t value);

// Puts bytes anywhere, the ROM included (the machine builds its ROM with this).
void LoadMemory(std::uint32_t address, std::span<const std::uint8_t> bytes);

}  // namespace pc
