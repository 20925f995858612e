// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/frame_changes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace hosts::sdl {
namespace {

// Changed pieces are joined when the join brings at most this many unchanged tiles along, and
// always while there are more pieces than kMostRects.
constexpr int kJoinWaste = 4;
constexpr std::size_t kMostRects = 8;
// Past this many pieces before joining, the changes are taken as one rectangle around them all.
constexpr std::size_t kMostPieces = 64;
// The graphics mode's tiles; the text mode's are its cells.
constexpr int kGraphicsTile = 8;

// A piece of the changes, in tiles: [x0, x1) x [y0, y1).
struct Box {
  int x0, x1, y0, y1;
  int Area() const { return (x1 - x0) * (y1 - y0); }
};

Box Union(const Box& a, const Box& b) {
  return {std::min(a.x0, b.x0), std::max(a.x1, b.x1), std::min(a.y0, b.y0), std::max(a.y1, b.y1)};
}

// At most kMostPieces pieces, and a count of them.
struct Pieces {
  std::array<Box, kMostPieces> boxes;
  std::size_t count = 0;
};

// Joins pieces while there are too many, or while a join brings little unchanged along.
void Join(Pieces& pieces) {
  auto& boxes = pieces.boxes;
  while (pieces.count > 1) {
    int best_waste = std::numeric_limits<int>::max();
    std::size_t best_i = 0;
    std::size_t best_j = 0;
    for (std::size_t i = 0; i < pieces.count; ++i) {
      for (std::size_t j = i + 1; j < pieces.count; ++j) {
        const int waste = Union(boxes[i], boxes[j]).Area() - boxes[i].Area() - boxes[j].Area();
        if (waste < best_waste) {
          best_waste = waste;
          best_i = i;
          best_j = j;
        }
      }
    }
    if (best_waste > kJoinWaste && pieces.count <= kMostRects) return;
    boxes[best_i] = Union(boxes[best_i], boxes[best_j]);
    boxes[best_j] = boxes[--pieces.count];
  }
}

bool Empty(const TileChanges::Bounds& b) {
  return b.x0 >= b.x1;
}

// The DAC entries a row of the framebuffer uses.
void NoteUses(const std::uint8_t* row, std::array<std::uint64_t, 4>& uses) {
  std::array<std::uint8_t, 256> seen{};
  for (int x = 0; x < platform::kScreenWidth; ++x) seen[row[x]] = 1;
  for (std::size_t word = 0; word < uses.size(); ++word) {
    std::uint64_t bits = 0;
    for (std::size_t bit = 0; bit < 64; ++bit) {
      bits |= static_cast<std::uint64_t>(seen[word * 64 + bit]) << bit;
    }
    uses[word] = bits;
  }
}

// Every pixel changed (the picture made whole).
void MarkEverything(TileChanges& changes) {
  for (int ty = 0; ty < changes.tiles_y; ++ty) {
    for (int tx = 0; tx < changes.tiles_x; ++tx) {
      const int x = tx * changes.tile_width;
      const int y = ty * changes.tile_height;
      changes.tiles[static_cast<std::size_t>(ty * changes.tiles_x + tx)] = {
          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
          static_cast<std::int16_t>(std::min(x + changes.tile_width, changes.width)),
          static_cast<std::int16_t>(std::min(y + changes.tile_height, changes.height))};
    }
  }
  changes.any = true;
}

// Widens a tile's bounds by pixels [x0, x1) of row y.
void Widen(TileChanges::Bounds& b, int y, int x0, int x1) {
  const auto left = static_cast<std::int16_t>(x0);
  const auto right = static_cast<std::int16_t>(x1);
  const auto top = static_cast<std::int16_t>(y);
  const auto bottom = static_cast<std::int16_t>(y + 1);
  if (Empty(b)) {
    b = {left, top, right, bottom};
  } else {
    b.x0 = std::min(b.x0, left);
    b.x1 = std::max(b.x1, right);
    b.y0 = std::min(b.y0, top);
    b.y1 = std::max(b.y1, bottom);
  }
}

// Draws a text cell as it looks into the picture, marking the pixels whose colour changed (the
// cell is its tile).
void DrawCell(int index, const DrawnCell& cell, std::uint32_t* image, TileChanges& changes) {
  const int x0 = index % platform::kTextColumns * platform::kCellWidth;
  const int y0 = index / platform::kTextColumns * platform::kCellHeight;
  TileChanges::Bounds& tile = changes.tiles[static_cast<std::size_t>(index)];
  for (int y = 0; y < platform::kCellHeight; ++y) {
    const unsigned line = platform::CellLine(cell.look, y);
    std::uint32_t* out =
        image + static_cast<std::ptrdiff_t>(y0 + y) * platform::kTextPixelWidth + x0;
    int first = -1;
    int last = -1;
    for (int x = 0; x < platform::kCellWidth; ++x) {
      const bool on = (line >> (platform::kCellWidth - 1 - x) & 1U) != 0;
      const std::uint32_t colour = on ? cell.foreground : cell.background;
      if (colour != out[x]) {
        out[x] = colour;
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first >= 0) {
      Widen(tile, y0 + y, x0 + first, x0 + last + 1);
      changes.any = true;
    }
  }
}

// Colours one row of the picture afresh where its bytes (`kept` as they were) or the colours of
// its entries (`recoloured`) changed, marking the pixels whose colour changed.
void ColourRow(const std::uint8_t* row, const std::uint8_t* kept, const std::uint8_t* recoloured,
               const std::uint32_t* colours, std::uint32_t* out, int y, TileChanges& changes) {
  TileChanges::Bounds* tile =
      &changes.tiles[static_cast<std::size_t>(y / kGraphicsTile * changes.tiles_x)];
  for (int x0 = 0; x0 < platform::kScreenWidth; x0 += kGraphicsTile, ++tile) {
    int first = -1;
    int last = -1;
    for (int x = x0; x < x0 + kGraphicsTile; ++x) {
      const std::uint8_t entry = row[x];
      if (entry == kept[x] && recoloured[entry] == 0) continue;
      const std::uint32_t colour = colours[entry];
      if (colour != out[x]) {
        out[x] = colour;
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first >= 0) {
      Widen(*tile, y, first, last + 1);
      changes.any = true;
    }
  }
}

}  // namespace

void ResetChanges(TileChanges& changes, int width, int height, int tile_width, int tile_height) {
  // Tiles are marked only along with `any`: without it they are all empty still.
  if (!changes.any && changes.width == width && changes.height == height &&
      changes.tile_width == tile_width && changes.tile_height == tile_height) {
    return;
  }
  changes.width = width;
  changes.height = height;
  changes.tile_width = tile_width;
  changes.tile_height = tile_height;
  changes.tiles_x = (width + tile_width - 1) / tile_width;
  changes.tiles_y = (height + tile_height - 1) / tile_height;
  changes.tiles.assign(static_cast<std::size_t>(changes.tiles_x * changes.tiles_y), {});
  changes.any = false;
}

void MarkChanged(TileChanges& changes, int y, int x0, int x1) {
  Widen(changes.tiles[static_cast<std::size_t>(y / changes.tile_height * changes.tiles_x +
                                               x0 / changes.tile_width)],
        y, x0, x1);
  changes.any = true;
}

void ChangedRects(const TileChanges& changes, std::vector<Rect>& rects) {
  rects.clear();
  if (!changes.any) return;
  const int tiles_x = changes.tiles_x;
  const int tiles_y = changes.tiles_y;
  auto tile = [&changes, tiles_x](int tx, int ty) -> const TileChanges::Bounds& {
    return changes.tiles[static_cast<std::size_t>(ty * tiles_x + tx)];
  };

  // Runs of changed tiles along each row of tiles, each continuing a piece of the same run in
  // the row above, or starting one.
  Pieces pieces;
  bool too_many = false;
  Box around{tiles_x, 0, tiles_y, 0};
  for (int ty = 0; ty < tiles_y; ++ty) {
    for (int tx = 0; tx < tiles_x;) {
      if (Empty(tile(tx, ty))) {
        ++tx;
        continue;
      }
      const int run_start = tx;
      while (tx < tiles_x && !Empty(tile(tx, ty))) ++tx;
      const Box run{run_start, tx, ty, ty + 1};
      around = Union(around, run);
      if (too_many) continue;
      const auto end = pieces.boxes.begin() + static_cast<std::ptrdiff_t>(pieces.count);
      const auto above = std::find_if(pieces.boxes.begin(), end, [&run](const Box& b) {
        return b.x0 == run.x0 && b.x1 == run.x1 && b.y1 == run.y0;
      });
      if (above != end) {
        above->y1 = run.y1;
      } else if (pieces.count < pieces.boxes.size()) {
        pieces.boxes[pieces.count++] = run;
      } else {
        too_many = true;
      }
    }
  }
  if (too_many) {
    pieces.boxes[0] = around;
    pieces.count = 1;
  } else {
    Join(pieces);
  }
  int covered = 0;
  for (std::size_t i = 0; i < pieces.count; ++i) covered += pieces.boxes[i].Area();
  if (covered * 2 >= tiles_x * tiles_y) {
    pieces.boxes[0] = Box{0, tiles_x, 0, tiles_y};
    pieces.count = 1;
  }

  // Each piece trimmed to the changed pixels of its tiles.
  for (std::size_t i = 0; i < pieces.count; ++i) {
    const Box& b = pieces.boxes[i];
    int x0 = changes.width;
    int y0 = changes.height;
    int x1 = 0;
    int y1 = 0;
    for (int ty = b.y0; ty < b.y1; ++ty) {
      for (int tx = b.x0; tx < b.x1; ++tx) {
        const TileChanges::Bounds& t = tile(tx, ty);
        if (Empty(t)) continue;
        x0 = std::min<int>(x0, t.x0);
        y0 = std::min<int>(y0, t.y0);
        x1 = std::max<int>(x1, t.x1);
        y1 = std::max<int>(y1, t.y1);
      }
    }
    if (x0 < x1) rects.push_back({x0, y0, x1 - x0, y1 - y0});
  }
}

void UpdateGraphicsPicture(GraphicsPicture& picture, TileChanges& changes) {
  const std::uint8_t* framebuffer = platform::Framebuffer();
  const std::array<platform::DacEntry, 256>& dac = platform::DacState();
  ResetChanges(changes, platform::kScreenWidth, platform::kScreenHeight, kGraphicsTile,
               kGraphicsTile);
  // A still picture costs one comparison of the DAC and one of the framebuffer.
  const bool dac_changed = !picture.valid || picture.dac != dac;
  if (!dac_changed &&
      std::memcmp(picture.framebuffer.data(), framebuffer, picture.framebuffer.size()) == 0) {
    return;
  }
  std::array<std::uint64_t, 4> changed_colours{};
  std::array<std::uint8_t, 256> recoloured{};
  if (dac_changed) {
    for (std::size_t i = 0; i < dac.size(); ++i) {
      if (picture.valid && picture.dac[i] == dac[i]) continue;
      picture.dac[i] = dac[i];
      const std::uint32_t colour = platform::DacColour(dac[i]);
      if (colour != picture.colours[i]) {
        picture.colours[i] = colour;
        changed_colours[i >> 6] |= std::uint64_t{1} << (i & 63);
        recoloured[i] = 1;
      }
    }
  }
  if (!picture.valid) {
    picture.valid = true;
    picture.image.width = platform::kScreenWidth;
    picture.image.height = platform::kScreenHeight;
    picture.image.pixels.resize(static_cast<std::size_t>(platform::kFramebufferSize));
    std::memcpy(picture.framebuffer.data(), framebuffer, picture.framebuffer.size());
    for (int i = 0; i < platform::kFramebufferSize; ++i) {
      picture.image.pixels[static_cast<std::size_t>(i)] = picture.colours[framebuffer[i]];
    }
    for (int y = 0; y < platform::kScreenHeight; ++y) {
      NoteUses(framebuffer + y * platform::kScreenWidth, picture.uses[static_cast<std::size_t>(y)]);
    }
    MarkEverything(changes);
    return;
  }
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    const std::uint8_t* row = framebuffer + y * platform::kScreenWidth;
    std::uint8_t* kept = picture.framebuffer.data() + y * platform::kScreenWidth;
    std::array<std::uint64_t, 4>& uses = picture.uses[static_cast<std::size_t>(y)];
    const bool bytes_changed = std::memcmp(row, kept, platform::kScreenWidth) != 0;
    const bool colours_changed =
        ((uses[0] & changed_colours[0]) | (uses[1] & changed_colours[1]) |
         (uses[2] & changed_colours[2]) | (uses[3] & changed_colours[3])) != 0;
    if (!bytes_changed && !colours_changed) continue;
    ColourRow(row, kept, recoloured.data(), picture.colours.data(),
              picture.image.pixels.data() + static_cast<std::ptrdiff_t>(y) * platform::kScreenWidth,
              y, changes);
    if (bytes_changed) {
      std::memcpy(kept, row, platform::kScreenWidth);
      NoteUses(row, uses);
    }
  }
}

void UpdateTextPicture(std::int64_t frame, TextPicture& picture, TileChanges& changes) {
  ResetChanges(changes, platform::kTextPixelWidth, platform::kTextPixelHeight, platform::kCellWidth,
               platform::kCellHeight);
  const platform::TextCell* text = platform::TextBuffer();
  const std::array<std::uint32_t, 16> colours = platform::TextColours();
  const platform::TextPhase phase = platform::TextPhaseAt(frame);
  const platform::TextCursor cursor = platform::CursorAt(phase);
  const bool whole = !picture.valid;
  // A still screen costs one comparison of the text buffer.
  if (!whole && std::equal(picture.text.begin(), picture.text.end(), text) &&
      picture.colours == colours && picture.cursor == cursor &&
      picture.phase.blink_on == phase.blink_on) {
    return;
  }
  std::copy(text, text + picture.text.size(), picture.text.begin());
  picture.colours = colours;
  picture.phase = phase;
  picture.cursor = cursor;
  if (whole) {
    picture.valid = true;
    picture.image.width = platform::kTextPixelWidth;
    picture.image.height = platform::kTextPixelHeight;
    picture.image.pixels.assign(
        static_cast<std::size_t>(platform::kTextPixelWidth * platform::kTextPixelHeight), 0);
  }
  platform::TextLooks looks;
  platform::LookAtText(phase, looks);
  for (std::size_t i = 0; i < looks.size(); ++i) {
    const platform::CellLook& look = looks[i];
    const DrawnCell cell{look, colours[look.foreground], colours[look.background]};
    DrawnCell& drawn = picture.drawn[i];
    if (!whole && cell == drawn) continue;
    drawn = cell;
    DrawCell(static_cast<int>(i), cell, picture.image.pixels.data(), changes);
  }
  // Drawn whole, every cell counts as changed, whatever its pixels were.
  if (whole) MarkEverything(changes);
}

}  // namespace hosts::sdl
