// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/term/term_picture.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "hosts/term/term_screen.h"

namespace hosts::term {
namespace {

// Turns a 320x200 picture into terminal cells, doing work only for cells whose source pixels
// changed. OpenPicture picks the symbols and colours, PlacePicture then builds the tables that
// link source pixels and cells, and UpdatePicture does nothing until an area is placed. An update
// marks the changed cells, samples each as an 8x8 block, and settles it as a blank, from the cache
// or through chafa; the results go to the screen by Want. All of this shares one Picture object,
// which ClosePicture releases and resets.
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kCellPixels = 8;  // chafa looks at a cell as 8x8 pixels
constexpr int kBlockBytes = kCellPixels * kCellPixels * 3;
constexpr int kPackColumns = 64;  // changed cells are converted in rows of this many
constexpr std::size_t kCacheLimit = 1 << 16;
// chafa's threads for a conversion of many cells (a fade's, a new picture's); a few hundred
// cells (the scroll's, the meter's) take one thread, which costs less than sharing them out.
constexpr int kThreads = 4;
constexpr int kCellsForThreads = 1024;

using Block = std::array<std::uint8_t, kBlockBytes>;

// The whole block is kept beside its result so that a lookup can tell a true match from another
// block with the same hash.
struct CachedCell {
  Block block;
  Cell cell;
};

// The cells of a source pixel's column or row: first..last (empty when first > last).
struct CellSpan {
  int first = 0;
  int last = -1;
};

struct Picture {
  PictureArea area;
  ChafaCanvasMode mode = CHAFA_CANVAS_MODE_TRUECOLOR;
  ChafaSymbolMap* symbols = nullptr;
  // Canvases by geometry: kPackColumns wide by rows (index rows), and 1 row by columns.
  std::vector<ChafaCanvas*> by_rows;
  // The index is the number of cells left over after the full rows, so 1 to 63 are used and slot 0
  // stays null.
  std::vector<ChafaCanvas*> by_columns;
  std::vector<int> sample_x;  // the source column of each of the area's pixel columns
  std::vector<int> sample_y;
  // The inverse of sample_x and sample_y: which cells to convert again when a source pixel
  // changes. Source columns or rows that are never sampled, as in an area under 40 cells wide,
  // keep the empty span.
  std::array<CellSpan, kWidth> cells_of_x{};
  std::array<CellSpan, kHeight> cells_of_y{};
  std::vector<std::uint32_t> last;  // the picture as last converted
  bool all_changed = true;
  std::vector<std::uint8_t> changed;  // per cell of the area
  std::vector<int> todo;              // changed cells, as indices in the area
  std::vector<int> misses;            // of those, the ones to convert
  std::vector<Block> blocks;          // the misses' pixels
  std::vector<std::uint8_t> pack;
  std::unordered_map<std::uint64_t, CachedCell> cache;
};

Picture picture;

// Mixes the bytes in order, so the same bytes in other places give another value as a rule.
// Different blocks can still collide, which is why UpdatePicture also compares the block itself.
std::uint64_t Hash(const Block& block) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const std::uint8_t b : block) h = (h ^ b) * 1099511628211ULL;
  return h;
}

// The mode and the symbols are fixed when the canvas is made; a later change in `picture` does not
// reach canvases already made. The caller owns the returned reference, which DropCanvases gives
// back.
ChafaCanvas* NewCanvas(int columns, int rows) {
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_cell_geometry(config, kCellPixels, kCellPixels);
  chafa_canvas_config_set_canvas_mode(config, picture.mode);
  chafa_canvas_config_set_symbol_map(config, picture.symbols);
  chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
  chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_AVERAGE);
  // Dithering would let a cell's place or its neighbours affect its result, and then neither
  // packing unrelated cells side by side nor reusing cached ones would hold.
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  // Preprocessing looks at the whole image; without it each cell stands on its own.
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  chafa_canvas_config_set_work_factor(config, 0.2f);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  return canvas;
}

// Makes a canvas at its first use and keeps it in slot `n`. The geometry is not checked on reuse,
// so a given `n` must go with the same columns and rows each time.
ChafaCanvas* CanvasFor(std::vector<ChafaCanvas*>& canvases, int n, int columns, int rows) {
  if (static_cast<int>(canvases.size()) <= n) canvases.resize(static_cast<std::size_t>(n) + 1);
  ChafaCanvas*& canvas = canvases[static_cast<std::size_t>(n)];
  if (canvas == nullptr) canvas = NewCanvas(columns, rows);
  return canvas;
}

void DropCanvases() {
  for (auto* list : {&picture.by_rows, &picture.by_columns}) {
    for (ChafaCanvas* canvas : *list) {
      // Growing a list to reach a high slot leaves null entries below it.
      if (canvas) chafa_canvas_unref(canvas);
    }
    list->clear();
  }
}

bool Uniform(const Block& block) {
  for (std::size_t i = 3; i < block.size(); i += 3) {
    if (block[i] != block[0] || block[i + 1] != block[1] || block[i + 2] != block[2]) return false;
  }
  return true;
}

// Samples one cell through the tables. With 100 columns, index 205 is column 5 of row 2, so it
// reads entries 40 to 47 of sample_x and 16 to 23 of sample_y. The bytes go out as red, green,
// blue, the order of CHAFA_PIXEL_RGB8.
void GatherBlock(const std::uint32_t* rgb, int index, Block& block) {
  const int cx = index % picture.area.columns;
  const int cy = index / picture.area.columns;
  std::uint8_t* out = block.data();
  for (int y = 0; y < kCellPixels; ++y) {
    const std::uint32_t* row =
        rgb + picture.sample_y[static_cast<std::size_t>(cy * kCellPixels + y)] * kWidth;
    for (int x = 0; x < kCellPixels; ++x) {
      const std::uint32_t p = row[picture.sample_x[static_cast<std::size_t>(cx * kCellPixels + x)]];
      *out++ = static_cast<std::uint8_t>(p >> 16);
      *out++ = static_cast<std::uint8_t>(p >> 8);
      *out++ = static_cast<std::uint8_t>(p);
    }
  }
}

// Converts `count` blocks from `first` on with one canvas of `columns` x `rows` cells.
void Convert(ChafaCanvas* canvas, int columns, int rows, std::size_t first, int count,
             std::vector<Cell>& results) {
  const int width = columns * kCellPixels;
  const int height = rows * kCellPixels;
  picture.pack.assign(static_cast<std::size_t>(width * height * 3), 0);
  // Lays the blocks out left to right, then down. With 64 columns, block 65 starts at pixel (8,
  // 8), and its first line is copied to byte (8 * 512 + 8) * 3 = 12312.
  for (int k = 0; k < count; ++k) {
    const Block& block = picture.blocks[first + static_cast<std::size_t>(k)];
    const int px = (k % columns) * kCellPixels;
    const int py = (k / columns) * kCellPixels;
    for (int y = 0; y < kCellPixels; ++y) {
      std::memcpy(&picture.pack[static_cast<std::size_t>(((py + y) * width + px) * 3)],
                  &block[static_cast<std::size_t>(y * kCellPixels * 3)], kCellPixels * 3);
    }
  }
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, picture.pack.data(), width, height,
                               width * 3);
  // Reads the cells back in the order the blocks went in; UpdatePicture pairs results with misses
  // by position alone.
  for (int k = 0; k < count; ++k) {
    Cell cell;
    cell.character =
        static_cast<char32_t>(chafa_canvas_get_char_at(canvas, k % columns, k / columns));
    gint fg = 0;
    gint bg = 0;
    chafa_canvas_get_colors_at(canvas, k % columns, k / columns, &fg, &bg);
    // chafa gives a negative colour for transparent; it becomes black here.
    cell.foreground = fg < 0 ? 0 : static_cast<std::uint32_t>(fg);
    cell.background = bg < 0 ? 0 : static_cast<std::uint32_t>(bg);
    results.push_back(cell);
  }
}

// Compares with the picture of the last update and flags the cells that sample a differing pixel.
// Source rows that no cell samples, or that are equal as a whole, are skipped early.
void MarkChanged(const std::uint32_t* rgb) {
  const PictureArea& area = picture.area;
  std::fill(picture.changed.begin(), picture.changed.end(), 0);
  if (picture.all_changed) {
    std::fill(picture.changed.begin(), picture.changed.end(), 1);
    return;
  }
  for (int y = 0; y < kHeight; ++y) {
    const CellSpan rows = picture.cells_of_y[static_cast<std::size_t>(y)];
    if (rows.first > rows.last) continue;
    const std::uint32_t* now = rgb + y * kWidth;
    const std::uint32_t* was = picture.last.data() + y * kWidth;
    if (std::memcmp(now, was, kWidth * sizeof(std::uint32_t)) == 0) continue;
    for (int x = 0; x < kWidth; ++x) {
      if (now[x] == was[x]) continue;
      const CellSpan columns = picture.cells_of_x[static_cast<std::size_t>(x)];
      for (int cy = rows.first; cy <= rows.last; ++cy) {
        for (int cx = columns.first; cx <= columns.last; ++cx) {
          picture.changed[static_cast<std::size_t>(cy * area.columns + cx)] = 1;
        }
      }
    }
  }
}

}  // namespace

// Needs at least one column and one row, since the clamps run from 1 up to those counts. For 80x24
// cells of unknown size, taken as 1x2, the height allows 24 * 2 * 4 / 3 = 64 pixels of width: 64
// columns by 24 rows, starting at column 8, row 0.
PictureArea LargestPictureArea(int columns, int rows, int cell_width, int cell_height) {
  if (cell_width <= 0 || cell_height <= 0) {
    cell_width = 1;
    cell_height = 2;
  }
  PictureArea area;
  // Widths in pixels: the whole width, or what the height allows at 4:3.
  const long width = std::min(static_cast<long>(columns) * cell_width,
                              static_cast<long>(rows) * cell_height * 4 / 3);
  area.columns = static_cast<int>(std::clamp(width / cell_width, 1L, static_cast<long>(columns)));
  // Adding half a cell height rounds to the nearest row instead of down.
  area.rows = static_cast<int>(
      std::clamp((width * 3 / 4 + cell_height / 2) / cell_height, 1L, static_cast<long>(rows)));
  area.column = (columns - area.columns) / 2;
  area.row = (rows - area.rows) / 2;
  return area;
}

void OpenPicture(bool spaces_only) {
  picture.symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(
      picture.symbols,
      spaces_only ? CHAFA_SYMBOL_TAG_SPACE
                  : static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                                 CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_HALF |
                                                 CHAFA_SYMBOL_TAG_QUAD));
  // The mode is read once, here, so the screen must have its colour mode before this call.
  switch (ScreenColourMode()) {
    case ColourMode::k256:
      // The 256-colour palette without its first 16 entries, the same range that Nearest256
      // searches.
      picture.mode = CHAFA_CANVAS_MODE_INDEXED_240;
      break;
    case ColourMode::k16:
      picture.mode = CHAFA_CANVAS_MODE_INDEXED_16;
      break;
    case ColourMode::kTrueColour:
      picture.mode = CHAFA_CANVAS_MODE_TRUECOLOR;
      break;
  }
}

void ClosePicture() {
  // The canvases go before the reset below, which would otherwise lose the only pointers to them.
  DropCanvases();
  if (picture.symbols) chafa_symbol_map_unref(picture.symbols);
  picture = Picture{};
}

void PlacePicture(const PictureArea& area) {
  picture.area = area;
  picture.all_changed = true;
  picture.cache.clear();
  const auto width = static_cast<std::size_t>(area.columns * kCellPixels);
  const auto height = static_cast<std::size_t>(area.rows * kCellPixels);
  picture.sample_x.resize(width);
  picture.sample_y.resize(height);
  // Each of chafa's pixels takes the source pixel under its centre.
  for (std::size_t i = 0; i < width; ++i) {
    // In whole numbers, (2i + 1) / 2 is the centre of pixel i. At 80 columns, 640 pixels, entries
    // 0 and 1 give source column 0, and entries 2 and 3 give column 1.
    picture.sample_x[i] = static_cast<int>((2 * i + 1) * kWidth / (2 * width));
  }
  for (std::size_t i = 0; i < height; ++i) {
    picture.sample_y[i] = static_cast<int>((2 * i + 1) * kHeight / (2 * height));
  }
  picture.cells_of_x.fill(CellSpan{});
  picture.cells_of_y.fill(CellSpan{});
  for (std::size_t i = 0; i < width; ++i) {
    // The samples never decrease, so the cells of one source column are adjacent and a first and
    // last describe them. At 400 columns, source column 1 fills pixels 10 to 19, which lie in
    // cells 1 and 2.
    CellSpan& span = picture.cells_of_x[static_cast<std::size_t>(picture.sample_x[i])];
    const int cell = static_cast<int>(i) / kCellPixels;
    if (span.first > span.last) span.first = cell;
    span.last = cell;
  }
  for (std::size_t i = 0; i < height; ++i) {
    CellSpan& span = picture.cells_of_y[static_cast<std::size_t>(picture.sample_y[i])];
    const int cell = static_cast<int>(i) / kCellPixels;
    if (span.first > span.last) span.first = cell;
    span.last = cell;
  }
  picture.changed.assign(static_cast<std::size_t>(area.columns * area.rows), 1);
  // The zeros are never compared with a picture: all_changed makes the next update mark every cell
  // first.
  picture.last.assign(static_cast<std::size_t>(kWidth * kHeight), 0);
}

int UpdatePicture(const std::uint32_t* rgb) {
  const PictureArea& area = picture.area;
  if (area.columns <= 0 || area.rows <= 0) return 0;
  // Has to run before the copy below, or the new picture would be compared with itself.
  MarkChanged(rgb);
  picture.all_changed = false;
  std::memcpy(picture.last.data(), rgb, picture.last.size() * sizeof(std::uint32_t));

  picture.todo.clear();
  picture.misses.clear();
  picture.blocks.clear();
  Block block;
  for (int i = 0; i < area.columns * area.rows; ++i) {
    if (!picture.changed[static_cast<std::size_t>(i)]) continue;
    GatherBlock(rgb, i, block);
    // A cell of one colour is a blank in that colour, as chafa makes it, without asking chafa.
    if (Uniform(block)) {
      const std::uint32_t colour = static_cast<std::uint32_t>(block[0]) << 16 |
                                   static_cast<std::uint32_t>(block[1]) << 8 | block[2];
      Want(area.row + i / area.columns, area.column + i % area.columns, Cell{U' ', 0, colour});
      continue;
    }
    const auto found = picture.cache.find(Hash(block));
    if (found != picture.cache.end() && found->second.block == block) {
      Want(area.row + i / area.columns, area.column + i % area.columns, found->second.cell);
      continue;
    }
    // The cache is filled only after the conversion, so equal blocks that are new in the same
    // update are each converted.
    picture.misses.push_back(i);
    picture.blocks.push_back(block);
  }
  const int n = static_cast<int>(picture.misses.size());
  chafa_set_n_threads(n >= kCellsForThreads ? kThreads : 1);
  std::vector<Cell> results;
  results.reserve(static_cast<std::size_t>(n));
  // 150 misses make two full rows, 128 cells on a 64x2 canvas, and a rest of 22 on a 22x1 canvas.
  // Keeping to these shapes limits how many canvases are made.
  const int full_rows = n / kPackColumns;
  const int rest = n % kPackColumns;
  if (full_rows > 0) {
    Convert(CanvasFor(picture.by_rows, full_rows, kPackColumns, full_rows), kPackColumns, full_rows,
            0, full_rows * kPackColumns, results);
  }
  if (rest > 0) {
    Convert(CanvasFor(picture.by_columns, rest, rest, 1), rest, 1,
            static_cast<std::size_t>(full_rows * kPackColumns), rest, results);
  }
  // The cache is emptied as a whole, not entry by entry. This update's cached cells have already
  // been put on the screen, so nothing of it is lost.
  if (picture.cache.size() + static_cast<std::size_t>(n) > kCacheLimit) picture.cache.clear();
  for (int k = 0; k < n; ++k) {
    const int i = picture.misses[static_cast<std::size_t>(k)];
    const Cell& cell = results[static_cast<std::size_t>(k)];
    Want(area.row + i / area.columns, area.column + i % area.columns, cell);
    const Block& b = picture.blocks[static_cast<std::size_t>(k)];
    picture.cache[Hash(b)] = CachedCell{b, cell};
  }
  // Counts only the cells chafa converted; blanks and cached cells are left out.
  return n;
}

}  // namespace hosts::term
