// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/level_word.h"

namespace pc {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the image's words are stored as native 16-bit words");

constexpr std::uint32_t kLevelBytes = 2 * kLevelWords;
// The pages at the image's ends (RAM and image) and the ROM for writing take the way of
// single bytes, and so do the level words, wherever they fall.
constexpr std::uint32_t kPageMask = kPageBytes - 1;
constexpr std::uint32_t kNowhere = kMemoryBytes + kLevelBytes;  // matches no address

std::array<std::uint8_t, kMemoryBytes> ram{};
std::uint8_t* image = nullptr;
std::uint32_t image_base = 0;
std::uint32_t image_size = 0;
// The level words: where they are in the megabyte, what the processor last wrote there, and
// who takes its writes.
std::uint32_t levels_at = kNowhere;
std::array<std::uint8_t, kLevelBytes> levels_written{};
LevelSink level_sink = nullptr;
// Each page's bytes, or nothing where the page takes the way of single bytes; and where the
// level words are, diverted or not.
PlainPages plain;

std::uint32_t InImage(std::uint32_t address) {
  return address - image_base;  // at or past image_size when outside
}

std::uint32_t InLevels(std::uint32_t address) {
  return address - levels_at;  // at or past kLevelBytes when outside, or when not diverted
}

void PutLevelByte(std::uint32_t at, std::uint8_t value) {
  levels_written[at] = value;
  const auto word = static_cast<int>(at / 2);
  level_sink(word, static_cast<std::uint16_t>(levels_written[2 * word] |
                                              levels_written[2 * word + 1] << 8));
}

// The pages of RAM and the ROM, then the image's whole pages over them.
void MapPages() {
  for (std::uint32_t page = 0; page < kPages; ++page) {
    plain.read[page] = ram.data() + page * kPageBytes;
    plain.write[page] = page * kPageBytes < kRomBase ? plain.read[page] : nullptr;
  }
  if (!image) return;
  const std::uint32_t first = image_base >> kPageBits;
  const std::uint32_t end = (image_base + image_size + kPageMask) >> kPageBits;
  for (std::uint32_t page = first; page < end; ++page) {
    const std::uint32_t from = page * kPageBytes;
    const bool whole = from >= image_base && from + kPageBytes <= image_base + image_size;
    plain.read[page] = whole ? image + (from - image_base) : nullptr;
    plain.write[page] = plain.read[page];
  }
}

std::uint8_t ReadByte(std::uint32_t address) {
  if (const std::uint32_t at = InLevels(address); at < kLevelBytes) return levels_written[at];
  if (const std::uint32_t at = InImage(address); at < image_size) return image[at];
  return ram[address];
}

void WriteByte(std::uint32_t address, std::uint8_t value) {
  if (const std::uint32_t at = InLevels(address); at < kLevelBytes) {
    PutLevelByte(at, value);
  } else if (const std::uint32_t in = InImage(address); in < image_size) {
    image[in] = value;
  } else if (address < kRomBase) {
    ram[address] = value;
  }
}

template <std::uint32_t Bytes>
std::uint8_t* PlainRead(std::uint32_t address) {
  return PlainBytes<Bytes>(plain.read, plain.levels_at, address);
}

template <std::uint32_t Bytes>
std::uint8_t* PlainWrite(std::uint32_t address) {
  return PlainBytes<Bytes>(plain.write, plain.levels_at, address);
}

}  // namespace

const PlainPages& ThePlainPages() {
  return plain;
}

void ResetMemory() {
  ram.fill(0);
  UnmapImage();
}

void MapImage(std::uint8_t* bytes, std::uint32_t base, std::uint32_t size) {
  UnmapImage();
  image = bytes;
  image_base = base & kAddressMask;
  image_size = bytes ? std::min(size, kRomBase - image_base) : 0;
  MapPages();
}

void UnmapImage() {
  image = nullptr;
  image_base = 0;
  image_size = 0;
  level_sink = nullptr;
  levels_at = kNowhere;
  plain.levels_at = kNowhere;
  MapPages();
}

void DivertLevelWords(std::uint32_t first, LevelSink sink) {
  level_sink = sink;
  levels_at = kNowhere;
  plain.levels_at = kNowhere;
  if (!image || first + kLevelBytes > image_size) return;
  // The program reads them while the driver plays: no quick access writes them, and each
  // aligned word there is written as one.
  plain.levels_at = image_base + first;
  // At an odd offset, where no driver puts them, they are written through: a word there that
  // is aligned in the image would reach past them.
  if (!sink || first % 2 != 0) return;
  std::copy_n(image + first, kLevelBytes, levels_written.begin());
  levels_at = image_base + first;
}

std::uint8_t Read8(std::uint32_t address) {
  address &= kAddressMask;
  if (const std::uint8_t* at = PlainRead<1>(address)) return *at;
  return ReadByte(address);
}

std::uint16_t Read16(std::uint32_t address) {
  address &= kAddressMask;
  if (const std::uint8_t* at = PlainRead<2>(address)) {
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
  }
  return static_cast<std::uint16_t>(Read8(address) | Read8(address + 1) << 8);
}

std::uint32_t Read32(std::uint32_t address) {
  address &= kAddressMask;
  if (const std::uint8_t* at = PlainRead<4>(address)) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
  }
  return Read16(address) | std::uint32_t{Read16(address + 2)} << 16;
}

void Write8(std::uint32_t address, std::uint8_t value) {
  address &= kAddressMask;
  if (std::uint8_t* at = PlainWrite<1>(address)) {
    *at = value;
    return;
  }
  WriteByte(address, value);
}

void Write16(std::uint32_t address, std::uint16_t value) {
  address &= kAddressMask;
  if (std::uint8_t* at = PlainWrite<2>(address)) {
    std::memcpy(at, &value, 2);
    return;
  }
  const std::uint32_t at = InImage(address);
  if (at % 2 == 0 && at + 1 < image_size) {
    // A whole aligned word of the image: one 16-bit store, or one word to the sink.
    if (const std::uint32_t level = InLevels(address); level < kLevelBytes) {
      levels_written[level] = static_cast<std::uint8_t>(value);
      levels_written[level + 1] = static_cast<std::uint8_t>(value >> 8);
      level_sink(static_cast<int>(level / 2), value);
    } else {
      platform::StoreLevelWord(image + at, value);
    }
    return;
  }
  WriteByte(address, static_cast<std::uint8_t>(value));
  WriteByte((address + 1) & kAddressMask, static_cast<std::uint8_t>(value >> 8));
}

void Write32(std::uint32_t address, std::uint32_t value) {
  address &= kAddressMask;
  if (std::uint8_t* at = PlainWrite<4>(address)) {
    std::memcpy(at, &value, 4);
    return;
  }
  Write16(address, static_cast<std::uint16_t>(value));
  Write16(address + 2, static_cast<std::uint16_t>(value >> 16));
}

void LoadMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    address &= kAddressMask;
    if (const std::uint32_t at = InImage(address); at < image_size) {
      image[at] = b;
    } else {
      ram[address] = b;
    }
    ++address;
  }
}

}  // namespace pc
