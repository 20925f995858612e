// SPDX-License-Identifier: GPL-2.0-or-later
// draw-artwork: draws the picture (logo panel, level-meter box, tag piece, the font and the
// ornaments) and its palette, checks the result and writes it as an indexed PNG.
//
//   draw-artwork OUTPUT.png [--font FONT.txt]
//
// The scroller's font is read from FONT.txt, by default scroll_font.txt beside OUTPUT.png, and
// drawn glyph by glyph (draw_font). Everything else is drawn from code: the palette ramps are
// chosen by hand (draw_palette), the logo is rendered from polygons with supersampling and mapped
// onto those ramps (draw_logo), the plate, the meter box and the small lettering are drawn pixel
// by pixel (draw_panel, draw_meter).

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "artwork_check.h"
#include "draw_canvas.h"
#include "draw_font.h"
#include "draw_logo.h"
#include "draw_meter.h"
#include "draw_palette.h"
#include "draw_panel.h"
#include "png_io.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: draw-artwork OUTPUT.png [--font FONT.txt]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  namespace draw = artwork::draw;
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--font")) return Usage();
  const std::string output = argv[1];
  const std::string font_path =
      argc == 4 ? argv[3]
                : (std::filesystem::path(output).parent_path() / "scroll_font.txt").string();
  std::vector<draw::FontGlyph> font;
  std::string error;
  if (!draw::ReadScrollFont(font_path, &font, &error)) {
    std::fprintf(stderr, "draw-artwork: %s\n", error.c_str());
    return 1;
  }

  draw::MakePalette();
  draw::DrawLogoPanel();
  draw::DrawPanelDetails();
  draw::DrawGlints();
  draw::DrawMeter();
  draw::DrawTag();
  draw::DrawFont(font);

  const artwork::Block block = draw::DrawnBlock();
  const std::vector<artwork::Finding> findings = artwork::CheckPicture(block);
  for (const artwork::Finding& f : findings) {
    std::fprintf(stderr, "draw-artwork: %s\n", artwork::FormatFinding(f).c_str());
  }
  if (!findings.empty()) return 1;

  artwork::IndexedImage image;
  image.width = artwork::kWidth;
  image.height = artwork::kHeight;
  image.pixels.assign(block.begin() + picture::kPictureOffset,
                      block.begin() + picture::kPictureOffset + picture::kPictureSize);
  image.palette = artwork::BlockPalettePng(block);
  if (!artwork::WriteIndexedPng(output, image, &error)) {
    std::fprintf(stderr, "draw-artwork: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
