// SPDX-License-Identifier: GPL-2.0-or-later
// The picture as sixels: chafa turns the band of cell rows that changed into one sixel image.

#include <chafa.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "hosts/term/term_picture.h"

extern char** environ;

namespace hosts::term {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kDefaultCellWidth = 10;
constexpr int kDefaultCellHeight = 20;

struct Sixels {
  PictureArea area;
  int cell_width = kDefaultCellWidth;
  int cell_height = kDefaultCellHeight;
  std::vector<std::uint32_t> last;
  bool all_changed = true;
  std::vector<int> sample_x;  // the source column of each pixel column of the area
  std::vector<int> sample_y;
  std::vector<std::uint8_t> band;
  ChafaTermInfo* info = nullptr;
};

Sixels sixels;

// The terminal's sequences as chafa knows them, with sixels whatever it detected.
ChafaTermInfo* SixelTermInfo() {
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  if (!chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS, "\x1bP%1;%2;%3q", nullptr);
    chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_END_SIXELS, "\x1b\\", nullptr);
  }
  return info;
}

void AppendNumber(int n, std::string& out) {
  out += std::to_string(n);
}

}  // namespace

void PlaceSixelPicture(const PictureArea& area, int cell_width, int cell_height) {
  if (!sixels.info) sixels.info = SixelTermInfo();
  sixels.cell_width = cell_width > 0 ? cell_width : kDefaultCellWidth;
  sixels.cell_height = cell_height > 0 ? cell_height : kDefaultCellHeight;
  sixels.area = area;
  sixels.all_changed = true;
  sixels.last.assign(static_cast<std::size_t>(kWidth * kHeight), 0);
  const auto width = static_cast<std::size_t>(sixels.area.columns * sixels.cell_width);
  const auto height = static_cast<std::size_t>(sixels.area.rows * sixels.cell_height);
  sixels.sample_x.resize(width);
  sixels.sample_y.resize(height);
  for (std::size_t i = 0; i < width; ++i) {
    sixels.sample_x[i] = static_cast<int>((2 * i + 1) * kWidth / (2 * width));
  }
  for (std::size_t i = 0; i < height; ++i) {
    sixels.sample_y[i] = static_cast<int>((2 * i + 1) * kHeight / (2 * height));
  }
}

void UpdateSixelPicture(const std::uint32_t* rgb, std::string& out) {
  const PictureArea& area = sixels.area;
  if (area.columns <= 0 || area.rows <= 0) return;
  // The cell rows whose pixels changed: from the first to the last.
  int first = area.rows;
  int last = -1;
  const int height = area.rows * sixels.cell_height;
  for (int y = 0; y < height; ++y) {
    const int source = sixels.sample_y[static_cast<std::size_t>(y)];
    const std::uint32_t* now = rgb + source * kWidth;
    const std::uint32_t* was = sixels.last.data() + source * kWidth;
    if (!sixels.all_changed && std::memcmp(now, was, kWidth * sizeof(std::uint32_t)) == 0) {
      continue;
    }
    first = std::min(first, y / sixels.cell_height);
    last = std::max(last, y / sixels.cell_height);
  }
  sixels.all_changed = false;
  std::memcpy(sixels.last.data(), rgb, sixels.last.size() * sizeof(std::uint32_t));
  if (last < first) return;
  const int rows = last - first + 1;
  const int width = area.columns * sixels.cell_width;
  const int band_height = rows * sixels.cell_height;
  sixels.band.resize(static_cast<std::size_t>(width * band_height * 3));
  std::uint8_t* p = sixels.band.data();
  for (int y = 0; y < band_height; ++y) {
    const int source = sixels.sample_y[static_cast<std::size_t>(first * sixels.cell_height + y)];
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = rgb[source * kWidth + sixels.sample_x[static_cast<std::size_t>(x)]];
      *p++ = static_cast<std::uint8_t>(c >> 16);
      *p++ = static_cast<std::uint8_t>(c >> 8);
      *p++ = static_cast<std::uint8_t>(c);
    }
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, area.columns, rows);
  chafa_canvas_config_set_cell_geometry(config, sixels.cell_width, sixels.cell_height);
  chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, sixels.band.data(), width, band_height,
                               width * 3);
  GString* printed = chafa_canvas_print(canvas, sixels.info);
  out += "\x1b[";
  AppendNumber(area.row + first + 1, out);
  out += ';';
  AppendNumber(area.column + 1, out);
  out += 'H';
  out.append(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_canvas_unref(canvas);
}

void CloseSixelPicture() {
  if (sixels.info) chafa_term_info_unref(sixels.info);
  sixels = Sixels{};
}

}  // namespace hosts::term
