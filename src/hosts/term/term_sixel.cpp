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
  // The cell columns that show a source column: first..second (none when first > second).
  std::vector<std::pair<int, int>> cells_of_x;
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

// One sixel image of `rows` x `columns` cells of the area from (first_row, first_column) on,
// placed there.
void DrawBand(const std::uint32_t* rgb, int first_row, int rows, int first_column, int columns,
              std::string& out) {
  const int width = columns * sixels.cell_width;
  const int height = rows * sixels.cell_height;
  sixels.band.resize(static_cast<std::size_t>(width * height * 3));
  std::uint8_t* p = sixels.band.data();
  for (int y = 0; y < height; ++y) {
    const int source =
        sixels.sample_y[static_cast<std::size_t>(first_row * sixels.cell_height + y)];
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c =
          rgb[source * kWidth +
              sixels.sample_x[static_cast<std::size_t>(first_column * sixels.cell_width + x)]];
      *p++ = static_cast<std::uint8_t>(c >> 16);
      *p++ = static_cast<std::uint8_t>(c >> 8);
      *p++ = static_cast<std::uint8_t>(c);
    }
  }
  // A band of a few cell rows takes one thread: sharing it out costs more than it saves.
  chafa_set_n_threads(1);
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_cell_geometry(config, sixels.cell_width, sixels.cell_height);
  chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
  // The fixed palette of 240 colours: a palette made for each image costs ten times as much.
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_240);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, sixels.band.data(), width, height,
                               width * 3);
  GString* printed = chafa_canvas_print(canvas, sixels.info);
  out += "\x1b[";
  AppendNumber(sixels.area.row + first_row + 1, out);
  out += ';';
  AppendNumber(sixels.area.column + first_column + 1, out);
  out += 'H';
  out.append(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_canvas_unref(canvas);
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
  sixels.cells_of_x.assign(kWidth, {0, -1});
  for (std::size_t i = 0; i < width; ++i) {
    auto& cells = sixels.cells_of_x[static_cast<std::size_t>(sixels.sample_x[i])];
    const int cell = static_cast<int>(i) / sixels.cell_width;
    if (cells.first > cells.second) cells.first = cell;
    cells.second = cell;
  }
}

void UpdateSixelPicture(const std::uint32_t* rgb, std::string& out) {
  const PictureArea& area = sixels.area;
  if (area.columns <= 0 || area.rows <= 0) return;
  // Each cell row's changed columns, first to last.
  std::vector<std::pair<int, int>> spans(static_cast<std::size_t>(area.rows), {area.columns, -1});
  const int height = area.rows * sixels.cell_height;
  for (int y = 0; y < height; ++y) {
    const int source = sixels.sample_y[static_cast<std::size_t>(y)];
    const std::uint32_t* now = rgb + source * kWidth;
    const std::uint32_t* was = sixels.last.data() + source * kWidth;
    auto& span = spans[static_cast<std::size_t>(y / sixels.cell_height)];
    if (sixels.all_changed) {
      span = {0, area.columns - 1};
      continue;
    }
    if (std::memcmp(now, was, kWidth * sizeof(std::uint32_t)) == 0) continue;
    for (int x = 0; x < kWidth; ++x) {
      if (now[x] == was[x]) continue;
      const auto& cells = sixels.cells_of_x[static_cast<std::size_t>(x)];
      if (cells.first > cells.second) continue;
      span.first = std::min(span.first, cells.first);
      span.second = std::max(span.second, cells.second);
    }
  }
  sixels.all_changed = false;
  std::memcpy(sixels.last.data(), rgb, sixels.last.size() * sizeof(std::uint32_t));
  // Consecutive changed rows make one image, as wide as their changes.
  int row = 0;
  while (row < area.rows) {
    if (spans[static_cast<std::size_t>(row)].second < 0) {
      ++row;
      continue;
    }
    int last = row;
    int first_column = spans[static_cast<std::size_t>(row)].first;
    int last_column = spans[static_cast<std::size_t>(row)].second;
    while (last + 1 < area.rows && spans[static_cast<std::size_t>(last + 1)].second >= 0) {
      ++last;
      first_column = std::min(first_column, spans[static_cast<std::size_t>(last)].first);
      last_column = std::max(last_column, spans[static_cast<std::size_t>(last)].second);
    }
    DrawBand(rgb, row, last - row + 1, first_column, last_column - first_column + 1, out);
    row = last + 1;
  }
}

void CloseSixelPicture() {
  if (sixels.info) chafa_term_info_unref(sixels.info);
  sixels = Sixels{};
}

}  // namespace hosts::term
