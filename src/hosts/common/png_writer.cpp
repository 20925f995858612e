// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace hosts {
namespace {

// The library's own messages stay unprinted: the caller reports the failure once.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// What differs between the two kinds of picture: the header's colour type and palette, the
// filter, and each row's bytes.
struct Layout {
  int width = 0;
  int height = 0;
  int colour_type = PNG_COLOR_TYPE_RGB;
  std::vector<png_color> palette;
  int filter = PNG_FILTER_SUB;
};

// Writes the picture whose row y `row(y)` gives; false on failure.
template <typename Rows>
bool Write(std::FILE* f, const Layout& layout, Rows row) {
  if (!f) return false;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
               static_cast<png_uint_32>(layout.height), 8, layout.colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty()) {
    png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  }
  // One filter for every row instead of the library's trial of all five on each: the rows'
  // compression hardly differs, and the trial was most of the work.
  png_set_filter(png, 0, layout.filter);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < layout.height; ++y) png_write_row(png, row(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::ferror(f) == 0;
}

}  // namespace

bool WritePng(std::FILE* f, const platform::DisplayImage& image) {
  Layout layout;
  layout.width = image.width;
  layout.height = image.height;
  const auto width = static_cast<std::size_t>(image.width);
  std::vector<png_byte> bytes(width * 3);
  return Write(f, layout, [&](int y) {
    const std::uint32_t* pixels = image.pixels.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) {
      bytes[x * 3] = static_cast<png_byte>(pixels[x] >> 16);
      bytes[x * 3 + 1] = static_cast<png_byte>(pixels[x] >> 8);
      bytes[x * 3 + 2] = static_cast<png_byte>(pixels[x]);
    }
    return bytes.data();
  });
}

bool WritePng(const std::string& path, const platform::DisplayImage& image) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = WritePng(f, image);
  return std::fclose(f) == 0 && written;
}

bool WritePng(std::FILE* f, const PalettePicture& picture) {
  if (picture.colours < 1 || picture.colours > 256) return false;
  Layout layout;
  layout.width = picture.width;
  layout.height = picture.height;
  layout.colour_type = PNG_COLOR_TYPE_PALETTE;
  // Palette indices gain nothing from a filter.
  layout.filter = PNG_FILTER_NONE;
  for (int i = 0; i < picture.colours; ++i) {
    const std::uint32_t c = picture.palette[i];
    layout.palette.push_back(
        {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
  }
  const auto width = static_cast<std::size_t>(picture.width);
  return Write(f, layout,
               [&](int y) { return picture.indices + static_cast<std::size_t>(y) * width; });
}

}  // namespace hosts
