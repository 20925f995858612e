// SPDX-License-Identifier: GPL-2.0-or-later
// make-driver-file: writes the music driver file, our native driver's image behind the head of
// seven entry offsets, the image scrambled as the loader expects it.
//   make-driver-file OUTPUT
#include <cstdio>
#include <vector>

#include "driver/driver_file.h"
#include "music/driver_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make-driver-file OUTPUT\n", stderr);
    return 2;
  }
  const music::NativeDriverImage image = music::BuildNativeDriverImage();
  const std::vector<std::uint8_t> file = driver::MakeDriverFile(image.entries, image.bytes);

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::fprintf(stderr, "make-driver-file: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "make-driver-file: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
