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

#include <array>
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

// Where the four level words are, `first` being the first one's offset in the image, and where
// the processor's writes to them go: `sink` gets the word's index (0..3) and its new value.
// Without a sink, or at an odd offset (where no driver puts them), they are written through.
using LevelSink = void (*)(int word, std::uint16_t value);
void DivertLevelWords(std::uint32_t first, LevelSink sink);

// The quick way to plain memory, which the processor's every access takes first: for each page
// of 256 bytes whose bytes lie in one place (RAM, the ROM for reading, the image's own whole
// pages), where they are; and where the level words are, which no quick access may touch. The
// accesses it does not give go to Read8 and the rest.
inline constexpr unsigned kPageBits = 8;
inline constexpr std::uint32_t kPageBytes = 1U << kPageBits;
inline constexpr std::uint32_t kPages = kMemoryBytes >> kPageBits;
struct PlainPages {
  std::array<std::uint8_t*, kPages> read{};
  std::array<std::uint8_t*, kPages> write{};                 // none for the ROM
  std::uint32_t levels_at = kMemoryBytes + 2 * kLevelWords;  // none
};
// The memory's own, kept up to date as the image and the level words are placed.
const PlainPages& ThePlainPages();

// Where the `Bytes` bytes from `address` (within the megabyte) are, when they lie in one page
// of `pages` and clear of the level words at `levels_at`; otherwise nullptr.
template <std::uint32_t Bytes>
std::uint8_t* PlainBytes(const std::array<std::uint8_t*, kPages>& pages, std::uint32_t levels_at,
                         std::uint32_t address) {
  constexpr std::uint32_t kLevelBytes = 2 * kLevelWords;
  if ((address & (kPageBytes - 1)) > kPageBytes - Bytes) return nullptr;
  if (address + Bytes - 1 - levels_at < kLevelBytes + Bytes - 1) return nullptr;
  std::uint8_t* page = pages[address >> kPageBits];
  return page ? page + (address & (kPageBytes - 1)) : nullptr;
}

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
