// SPDX-License-Identifier: GPL-2.0-or-later
// render-artwork-preview: renders the built-in artwork as the show puts it on screen (logo
// panel, tag piece, a stretch of scroll text in the band and the level meter lit at several
// heights), stretched to 4:3.
//
//   render-artwork-preview OUTPUT.png [--glyphs N] [--scale S] [--levels L1,L2,L3,L4]
//
// --glyphs: how many characters of the scroll text have entered the band (default 22).
// --scale: output is 320*S by 240*S pixels (default 3, i.e. 960x720).
// --levels: the four channel levels that drive the meter (default 40,58,22,33).

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "artwork_check.h"
#include "artwork_layout.h"
#include "png_io.h"

namespace {

using artwork::kHeight;
using artwork::kWidth;

struct Screen {
  std::array<std::uint8_t, 64000> pixels{};
  std::array<std::array<int, 3>, 256> dac{};
};

std::uint8_t& At(std::array<std::uint8_t, 64000>& buffer, int x, int y) {
  return buffer[static_cast<std::size_t>(y * kWidth + x)];
}

// The scroller's own steps, frame by frame: shift the band two columns left, bring in the next
// two columns of the current glyph.
void ScrollBand(const std::uint8_t* block, int glyphs, std::array<std::uint8_t, 64000>* band) {
  const std::uint8_t* picture = block + picture::kPictureOffset;
  const std::uint8_t* text = block + picture::kScrollTextOffset;
  int glyph_x = 0;
  int glyph_y = 157;
  int index = 1;
  for (int g = 0; g < glyphs; ++g) {
    for (const picture::GlyphCell& cell : picture::kCharacterTable) {
      if (static_cast<unsigned char>(cell.character) == text[index]) {
        glyph_x = cell.x;
        glyph_y = cell.y;
      }
    }
    for (int column = 0; column < 16; column += 2) {
      for (int y = 0; y < 16; ++y) {
        for (int x = 20; x < 294; ++x) At(*band, x, 175 + y) = At(*band, x + 2, 175 + y);
        for (int k = 0; k < 2; ++k) {
          At(*band, 272 + k, 175 + y) =
              picture[static_cast<std::size_t>((glyph_y + y) * kWidth + glyph_x + column + k)];
        }
      }
    }
    index = index == 253 ? 1 : index + 1;
  }
}

// The meter's heights for four channel levels, and the entries they light.
void LightMeter(const std::array<int, 4>& levels, Screen* screen) {
  std::array<int, 9> b{};
  for (int k = 1; k <= 3; ++k)
    b[static_cast<std::size_t>(k)] = ((levels[static_cast<std::size_t>(k - 1)] + 4) / 8) % 256;
  b[4] = ((levels[3] + 3) / 6) % 256;
  b[5] = (b[1] + b[2] + 1) / 2;
  b[6] = (b[2] + b[3] + 1) / 2;
  b[7] = (b[3] + b[4] + 1) / 2;
  b[8] = (b[4] + b[1] + 1) / 2;
  for (int k = 1; k <= 8; ++k) {
    for (int i = 0; i < b[static_cast<std::size_t>(k)]; ++i) {
      screen->dac[static_cast<std::size_t>((160 + 8 * (k - 1) + i) % 256)] = {0, 63, 0};
    }
  }
}

Screen Compose(const std::uint8_t* block, int glyphs, const std::array<int, 4>& levels) {
  Screen screen;
  const std::uint8_t* picture = block + picture::kPictureOffset;
  for (int y = artwork::kLogoPanel.y0; y <= artwork::kLogoPanel.y1; ++y) {
    for (int x = artwork::kLogoPanel.x0; x <= artwork::kLogoPanel.x1; ++x) {
      At(screen.pixels, x + artwork::kLogoPanelScreenDx, y + artwork::kLogoPanelScreenDy) =
          picture[static_cast<std::size_t>(y * kWidth + x)];
    }
  }
  for (int y = artwork::kTagPiece.y0; y <= artwork::kTagPiece.y1; ++y) {
    for (int x = artwork::kTagPiece.x0; x <= artwork::kTagPiece.x1; ++x) {
      At(screen.pixels, x + artwork::kTagPieceScreenDx, y + artwork::kTagPieceScreenDy) =
          picture[static_cast<std::size_t>(y * kWidth + x)];
    }
  }
  std::array<std::uint8_t, 64000> band{};
  ScrollBand(block, glyphs, &band);
  for (int y = 175; y <= 190; ++y) {
    for (int x = 20; x <= 295; ++x) At(screen.pixels, x, y) = At(band, x, y);
  }
  const std::uint8_t* palette = block + picture::kArtPaletteOffset;
  for (int e = 0; e < 256; ++e) {
    for (int c = 0; c < 3; ++c) {
      screen.dac[static_cast<std::size_t>(e)][static_cast<std::size_t>(c)] =
          e >= 160 && e <= 224 ? 0 : palette[e * 3 + c];
    }
  }
  LightMeter(levels, &screen);
  return screen;
}

// Stretches 320x200 to 320*scale by 240*scale: columns repeat, rows are averaged over the
// part of each source row that an output row covers, as a 4:3 screen shows it.
std::vector<artwork::Rgb8> Stretch(const Screen& screen, int scale, int* out_w, int* out_h) {
  const int w = kWidth * scale;
  const int h = 240 * scale;
  std::vector<artwork::Rgb8> out(static_cast<std::size_t>(w * h));
  auto shown = [&](int x, int y, int c) {
    const int v = screen.dac[screen.pixels[static_cast<std::size_t>(y * kWidth + x)]]
                            [static_cast<std::size_t>(c)];
    return (v * 255 + 31) / 63;
  };
  for (int oy = 0; oy < h; ++oy) {
    // Output row oy covers source rows [oy * 200 / h, (oy + 1) * 200 / h).
    const double top = oy * 200.0 / h;
    const double bottom = (oy + 1) * 200.0 / h;
    for (int x = 0; x < kWidth; ++x) {
      double acc[3] = {0, 0, 0};
      for (int sy = static_cast<int>(top); sy < bottom && sy < kHeight; ++sy) {
        const double from = std::max(top, static_cast<double>(sy));
        const double to = std::min(bottom, static_cast<double>(sy + 1));
        for (int c = 0; c < 3; ++c) acc[c] += shown(x, sy, c) * (to - from);
      }
      const double span = bottom - top;
      const artwork::Rgb8 px = {static_cast<std::uint8_t>(acc[0] / span + 0.5),
                                static_cast<std::uint8_t>(acc[1] / span + 0.5),
                                static_cast<std::uint8_t>(acc[2] / span + 0.5)};
      for (int k = 0; k < scale; ++k) out[static_cast<std::size_t>(oy * w + x * scale + k)] = px;
    }
  }
  *out_w = w;
  *out_h = h;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: render-artwork-preview OUTPUT.png [--glyphs N] [--scale S] "
                 "[--levels L1,L2,L3,L4]\n");
    return 2;
  }
  const std::string out_path = argv[1];
  int glyphs = 22;
  int scale = 3;
  std::array<int, 4> levels = {40, 58, 22, 33};
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--glyphs") {
      glyphs = std::atoi(value);
    } else if (option == "--scale") {
      scale = std::max(1, std::atoi(value));
    } else if (option == "--levels") {
      if (std::sscanf(value, "%d,%d,%d,%d", &levels[0], &levels[1], &levels[2], &levels[3]) != 4) {
        std::fprintf(stderr, "render-artwork-preview: --levels takes four numbers\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "render-artwork-preview: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  const Screen screen = Compose(picture::ArtworkBlock, glyphs, levels);
  int w = 0;
  int h = 0;
  const std::vector<artwork::Rgb8> rgb = Stretch(screen, scale, &w, &h);
  std::string error;
  if (!artwork::WriteRgbPng(out_path, w, h, rgb, &error)) {
    std::fprintf(stderr, "render-artwork-preview: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
