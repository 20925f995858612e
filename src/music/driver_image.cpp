// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/driver_image.h"

#include <algorithm>

namespace music {
namespace {

// Builds the byte image of the native driver and recognises it again when handed loaded bytes.
// BuildNativeDriverImage lays an identification record, five service records and a zeroed settings
// block end to end; IdentifyNativeDriver and ServiceAt check the same layout field by field and
// return nothing on the first mismatch. Both sides share the constants here, so a layout change
// reaches writer and checker together.
constexpr std::uint16_t kServiceCount = 5;
constexpr std::uint16_t kFirstServiceOffset = kIdentificationBytes;
// 16 + 5 * 8 = 56, which is even as IdentifyNativeDriver demands; the whole image is then 56 + 20
// = 76 bytes.
constexpr std::uint16_t kBlockOffset = kFirstServiceOffset + kServiceCount * kServiceRecordBytes;

std::uint16_t WordAt(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v) {
  bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

NativeDriverImage BuildNativeDriverImage() {
  NativeDriverImage image;
  const std::size_t length = kBlockOffset + kDriverBlockBytes;
  // The zero fill matters: the last two bytes of each service record are not written below, and
  // ServiceAt rejects a record where they are not zero.
  image.bytes.assign(length, 0);
  std::copy(kNativeDriverMagic.begin(), kNativeDriverMagic.end(), image.bytes.begin());
  PutWord(image.bytes, 8, kNativeDriverVersion);
  PutWord(image.bytes, 10, kBlockOffset);
  PutWord(image.bytes, 12, kServiceCount);
  PutWord(image.bytes, 14, static_cast<std::uint16_t>(length));
  image.entries[0] = 0;
  for (std::uint16_t s = 1; s <= kServiceCount; ++s) {
    // Service 3, for example, stands at 16 + 2 * 8 = 32, with code 03h and complement FCh.
    const auto at = static_cast<std::uint16_t>(kFirstServiceOffset + (s - 1) * kServiceRecordBytes);
    std::copy(kServiceTag.begin(), kServiceTag.end(), image.bytes.begin() + at);
    image.bytes[at + 4] = static_cast<std::uint8_t>(s);
    image.bytes[at + 5] = static_cast<std::uint8_t>(s ^ 0xFF);
    image.entries[s] = at;
  }
  image.entries[6] = kBlockOffset;
  return image;
}

std::optional<std::uint16_t> IdentifyNativeDriver(const std::uint8_t* image, std::size_t loaded) {
  if (!image || loaded < kIdentificationBytes || loaded > kDriverBlockLimit) return std::nullopt;
  if (!std::equal(kNativeDriverMagic.begin(), kNativeDriverMagic.end(), image)) {
    return std::nullopt;
  }
  if (WordAt(image + 8) != kNativeDriverVersion) return std::nullopt;
  const std::uint16_t block = WordAt(image + 10);
  if (block % 2 != 0 || block + kDriverBlockBytes > kDriverBlockLimit) return std::nullopt;
  if (WordAt(image + 12) != kServiceCount) return std::nullopt;
  // Bytes loaded beyond the stated length are accepted; a shorter load is not.
  if (WordAt(image + 14) > loaded) return std::nullopt;
  return block;
}

std::optional<DriverService> ServiceAt(const std::uint8_t* image, std::size_t loaded,
                                       std::uint16_t offset) {
  // Written as a sum because loaded - kServiceRecordBytes would wrap around for fewer than 8
  // loaded bytes.
  if (!image || static_cast<std::size_t>(offset) + kServiceRecordBytes > loaded) {
    return std::nullopt;
  }
  const std::uint8_t* record = image + offset;
  if (!std::equal(kServiceTag.begin(), kServiceTag.end(), record)) return std::nullopt;
  const std::uint8_t code = record[4];
  if (code < 1 || code > kServiceCount || record[5] != (code ^ 0xFF) || record[6] != 0 ||
      record[7] != 0) {
    return std::nullopt;
  }
  return static_cast<DriverService>(code);
}

}  // namespace music
