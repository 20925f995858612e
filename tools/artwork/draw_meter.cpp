// SPDX-License-Identifier: GPL-2.0-or-later
// The level-meter box, each step a 2x2 block in its own palette entry, and the tag piece.

#include "draw_meter.h"

#include "draw_canvas.h"
#include "draw_palette.h"

namespace artwork::draw {

namespace {

// A bevel one pixel wide around the inside of r: the top and left edges in one entry, the
// bottom and right edges in another; the top right and bottom left corners are left as they are.
void Bevel(const artwork::Rect& r, int top_left, int bottom_right) {
  for (int x = r.x0; x < r.x1; ++x) Put(x, r.y0, top_left);
  for (int y = r.y0; y < r.y1; ++y) Put(r.x0, y, top_left);
  for (int x = r.x0 + 1; x <= r.x1; ++x) Put(x, r.y1, bottom_right);
  for (int y = r.y0 + 1; y <= r.y1; ++y) Put(r.x1, y, bottom_right);
}

}  // namespace

void DrawMeter() {
  const artwork::Rect& f = artwork::kMeterFrame;
  for (int y = f.y0; y <= f.y1; ++y) {
    for (int x = f.x0; x <= f.x1; ++x) Put(x, y, artwork::kPanelGrey);
  }
  Bevel(f, artwork::kMeterFrameDark, artwork::kMeterFrameLight);
  // A second, outer lip so the frame stands out of the plate.
  Bevel({f.x0 - 1, f.y0 - 1, f.x1 + 1, f.y1 + 1}, Grey(4), Grey(11));
  const artwork::Rect& box = artwork::kMeterBox;
  for (int y = box.y0; y <= box.y1; ++y) {
    for (int x = box.x0; x <= box.x1; ++x) Put(x, y, artwork::MeterBoxEntry(x, y));
  }
}

void DrawTag() {
  const artwork::Rect& f = artwork::kTagFrame;
  // The label: a grey frame, lit edge top left, dark inside.
  for (int y = f.y0; y <= f.y1; ++y) {
    for (int x = f.x0; x <= f.x1; ++x) {
      const bool border = y == f.y0 || y == f.y1 || x == f.x0 || x == f.x1;
      if (border) {
        Put(x, y, (y == f.y0 || x == f.x0) ? Grey(2) : Grey(10));
      } else {
        Put(x, y, 0);
      }
    }
  }
  // "VOL" in 4 x 4 letters, each column in the entry that lights it.
  const Bitmap kLettering = {
      "#..#..##..#...",
      "#..#.#..#.#...",
      ".##..#..#.#...",
      ".##...##..####",
  };
  const artwork::Rect& l = artwork::kTagLettering;
  ForEachMark(kLettering, [&](int col, int row, char) {
    Put(l.x0 + col, l.y0 + row, artwork::TagLetteringEntry(l.x0 + col));
  });
  // A small note above the label, lit from the top left: 'o' highlight, '#' body, '+' shade.
  // clang-format off
  const Bitmap kNote = {
      "....oooooo",
      "....o####+",
      "....o....#",
      "....o....#",
      "....o....#",
      "..oo#..oo#",
      ".o###+o###",
      ".####+###+",
      "..++...++.",
      "..........",
  };
  // clang-format on
  ForEachMark(kNote, [](int col, int row, char p) {
    Put(266 + col, 112 + row, p == 'o' ? Grey(0) : p == '#' ? Grey(4) : Grey(9));
  });
  // Three pixels just left of the tag piece, never shown.
  for (int y = artwork::kStrayPixels.y0; y <= artwork::kStrayPixels.y1; ++y) {
    Put(artwork::kStrayPixels.x0, y, Grey(6));
  }
}

}  // namespace artwork::draw
