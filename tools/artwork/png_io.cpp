// SPDX-License-Identifier: GPL-2.0-or-later
#include "png_io.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace artwork {
namespace {

// Moves whole images between memory and PNG files through libpng, reading 8-bit palette images and
// writing palette, RGB or RGBA ones. Each routine opens its file, creates the libpng structs with
// the handlers below and then arms setjmp. An error in a later libpng call stores its text in the
// routine's png_error and jumps back to the setjmp branch, which frees the structs and returns
// false. The row tables handed to libpng point straight into the image's own pixels, so those must
// stay in place until the transfer ends.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp; the handlers below record the text first.
void OnPngError(png_structp png, png_const_charp message) {
  // This is the png_error string given when the struct was created. The text is copied before the
  // jump, since nothing after the jump runs here.
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error != nullptr) *error = message;
  // libpng does not allow an error handler to return to it.
  png_longjmp(png, 1);
}

// Warnings are dropped, so a file that raises nothing worse is still read or written as a success.
void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

bool ReadIndexedPng(const std::string& path, IndexedImage* image, std::string* error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = "cannot open " + path;
    return false;
  }
  // The signature is checked before libpng is set up, so that a wrong file gets a plain message; a
  // file shorter than 8 bytes ends the same way.
  std::uint8_t signature[8] = {};
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    *error = path + " is not a PNG file";
    return false;
  }
  std::string png_error;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &png_error, OnPngError, OnPngWarning);
  png_infop info = png_create_info_struct(png);
  // Everything that must survive the longjmp lives outside this scope's automatic variables
  // that are modified after setjmp.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = path + ": " + png_error;
    return false;
  }
  png_init_io(png, file.get());
  // The stream already stands past the signature. Without this call libpng would look for it again
  // at byte 8 and reject the file.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int color_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  const int interlace = png_get_interlace_type(png, info);
  // The rows below are laid out at one byte a pixel, which holds for 8-bit indices but not for
  // packed 1, 2 or 4-bit ones or for truecolour.
  if (color_type != PNG_COLOR_TYPE_PALETTE || bit_depth != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = path + " must be an 8-bit indexed (palette) PNG; it has colour type " +
             std::to_string(color_type) + " and bit depth " + std::to_string(bit_depth);
    return false;
  }
  // An interlaced image comes in several passes over the same rows; png_read_image makes them all
  // and leaves ordinary complete rows.
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_colorp plte = nullptr;
  int entries = 0;
  png_get_PLTE(png, info, &plte, &entries);
  // From here on *image is overwritten, so its contents count only if the function returns true.
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->palette.clear();
  // plte belongs to libpng and goes away with the structs, so the colours are copied. The palette
  // keeps the file's own entry count, which may be below 256.
  for (int i = 0; i < entries; ++i)
    image->palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
  image->pixels.assign(static_cast<std::size_t>(width) * height, 0);
  rows.resize(height);
  // The pixels are sized first because a later resize could move them and leave these pointers
  // dangling. At width 320, row 2 starts at byte 640.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = image->pixels.data() + y * width;
  png_read_image(png, rows.data());
  // Reading on to the end chunk makes a file cut off after its pixels fail too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string* error) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    *error = "cannot create " + path;
    return false;
  }
  std::string png_error;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_error, OnPngError, OnPngWarning);
  png_infop info = png_create_info_struct(png);
  std::vector<png_color> plte;
  for (const Rgb8& c : image.palette) plte.push_back({c.r, c.g, c.b});
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = path + ": " + png_error;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The header is set first because libpng judges the palette by the colour type; more than 256
  // entries end in the error branch.
  png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    // libpng asks for non-const rows but only reads them when writing. Pixels must hold width *
    // height indices.
    rows.push_back(const_cast<png_bytep>(image.pixels.data()) +
                   static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width));
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

namespace {

// Writes 8-bit truecolour rows: 3 bytes a pixel (RGB) or 4 (RGBA).
bool WriteTruecolour(const std::string& path, int width, int height, const std::uint8_t* bytes,
                     int channels, std::string* error) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    *error = "cannot create " + path;
    return false;
  }
  std::string png_error;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_error, OnPngError, OnPngWarning);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = path + ": " + png_error;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  auto* base = const_cast<png_bytep>(bytes);
  // Rows follow each other without padding: 960 RGB pixels take 2880 bytes, 960 RGBA pixels 3840.
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  for (int y = 0; y < height; ++y) rows.push_back(base + static_cast<std::size_t>(y) * stride);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<Rgb8>& rgb,
                 std::string* error) {
  // The cast relies on Rgb8 being exactly three bytes in the order r, g, b, which is also the byte
  // order of an RGB row.
  return WriteTruecolour(path, width, height, reinterpret_cast<const std::uint8_t*>(rgb.data()), 3,
                         error);
}

bool WriteRgbaPng(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& rgba, std::string* error) {
  // The 4 selects both the RGBA colour type and the row stride.
  return WriteTruecolour(path, width, height, rgba.data(), 4, error);
}

}  // namespace artwork
