// SPDX-License-Identifier: GPL-2.0-or-later
// make-driver-file: writes a music driver file, an image behind the head of seven entry offsets,
// the image scrambled as the loader expects it.
//   make-driver-file [--plain FILE] [--rotation R] [--mask M] OUTPUT
// Without --plain the image is our native driver's. With --plain FILE it is an assembled driver:
// FILE holds the seven entry offsets as 16-bit little-endian words and then the plain image, laid
// out as the driver file itself but unscrambled (what a driver's assembler source emits). The
// pair is our own unless --rotation (1..15) and --mask (0..65535; 0x for hexadecimal) choose
// another, for the tests of driver files prepared elsewhere.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/driver_file.h"
#include "driver/driver_loader.h"
#include "music/driver_image.h"

namespace {

constexpr const char* kUsage =
    "usage: make-driver-file [--plain FILE] [--rotation R] [--mask M] OUTPUT\n"
    "  --plain FILE  the seven entry offsets (16-bit little-endian) then the plain image;\n"
    "                without it, our native driver's image\n"
    "  --rotation R  the scramble rotation, 1..15 (default: ours)\n"
    "  --mask M      the scramble mask, 0..65535, 0x for hexadecimal (default: ours)\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "make-driver-file: %s\n", message.c_str());
  return 1;
}

// A whole number in [low, high], decimal or 0x hexadecimal, with nothing after it.
std::optional<unsigned long> NumberIn(const char* text, unsigned long low, unsigned long high) {
  if (*text == '\0' || *text == '-' || *text == '+') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 0);
  if (errno != 0 || *end != '\0' || v < low || v > high) return std::nullopt;
  return v;
}

std::optional<std::vector<std::uint8_t>> ReadWhole(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) return std::nullopt;
  return bytes;
}

bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string plain_path;
  std::string output;
  driver::ScramblePair pair = driver::kScramblePair;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--plain" && has_value) {
      plain_path = argv[++i];
    } else if (arg == "--rotation" && has_value) {
      const auto v = NumberIn(argv[++i], 1, 15);
      if (!v) return Fail(std::string("the rotation must be 1 to 15, not '") + argv[i] + "'");
      pair.rotation = static_cast<unsigned>(*v);
    } else if (arg == "--mask" && has_value) {
      const auto v = NumberIn(argv[++i], 0, 0xFFFF);
      if (!v) return Fail(std::string("the mask must be 0 to 65535, not '") + argv[i] + "'");
      pair.mask = static_cast<std::uint16_t>(*v);
    } else if (arg.empty() || arg[0] == '-' || !output.empty()) {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      output = arg;
    }
  }
  if (output.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  std::vector<std::uint8_t> file;
  if (plain_path.empty()) {
    const music::NativeDriverImage image = music::BuildNativeDriverImage();
    file = driver::MakeDriverFile(image.entries, image.bytes, pair);
  } else {
    const auto plain = ReadWhole(plain_path);
    if (!plain) return Fail("cannot read " + plain_path + ": " + std::strerror(errno));
    if (plain->size() < driver::kDriverHeadSize) {
      return Fail(plain_path + " is " + std::to_string(plain->size()) +
                  " bytes: shorter than the head of seven entry offsets");
    }
    const std::size_t image_bytes = plain->size() - driver::kDriverHeadSize;
    if (image_bytes > driver::kDriverImageSize) {
      return Fail(plain_path + " holds an image of " + std::to_string(image_bytes) +
                  " bytes; the loader reads at most " + std::to_string(driver::kDriverImageSize));
    }
    std::array<std::uint16_t, driver::kDriverEntries> entries{};
    for (std::size_t k = 0; k < entries.size(); ++k) {
      entries[k] = static_cast<std::uint16_t>((*plain)[2 * k] | ((*plain)[2 * k + 1] << 8));
    }
    file = driver::MakeDriverFile(
        entries,
        std::span<const std::uint8_t>(plain->data() + driver::kDriverHeadSize, image_bytes), pair);
  }
  if (!WriteWhole(output, file)) return Fail("cannot write " + output);
  return 0;
}
