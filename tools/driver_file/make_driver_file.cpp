// make-driver-file: writes the music driver file, our native driver's image behind the head of
// seven entry offsets, the image scrambled as the loader expects it.
//   make-driver-file OUTPUT
#include <cstdio>
#include <vector>

#include "driver/driver_scramble.h"
#include "platform/native_driver_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make-driver-file OUTPUT\n", stderr);
    return 2;
  }
  platform::NativeDriverImage image = platform::BuildNativeDriverImage();
  std::vector<std::uint8_t> file;
  for (const std::uint16_t offset : image.entries) {
    file.push_back(static_cast<std::uint8_t>(offset & 0xFF));
    file.push_back(static_cast<std::uint8_t>(offset >> 8));
  }
  driver::ScrambleImage(image.bytes.data(), image.bytes.size());
  file.insert(file.end(), image.bytes.begin(), image.bytes.end());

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
