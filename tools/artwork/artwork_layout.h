// SPDX-License-Identifier: GPL-2.0-or-later
// Where things stand in the picture, as the show reads it. Shared by the drawing program, the
// checker and the preview.
#pragma once

#include <cstdint>

#include "picture/artwork.h"
#include "picture/character_table.h"

namespace artwork {

inline constexpr int kWidth = static_cast<int>(picture::kPictureWidth);
inline constexpr int kHeight = static_cast<int>(picture::kPictureHeight);

struct Rect {
  int x0, y0, x1, y1;  // inclusive corners
  constexpr bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The logo panel and where the show puts it on screen.
inline constexpr Rect kLogoPanel{0, 0, 253, 156};
inline constexpr int kLogoPanelScreenDx = 20;
inline constexpr int kLogoPanelScreenDy = 10;

// The tag piece and where the show puts it on screen.
inline constexpr Rect kTagPiece{261, 111, 281, 129};
inline constexpr int kTagPieceScreenDx = 18;
inline constexpr int kTagPieceScreenDy = 36;

// The scroll band on screen: text in columns 20..273.
inline constexpr int kBandTop = 175;
inline constexpr int kBandLeft = 20;
inline constexpr int kBandTextRight = 273;

// Pixels of the picture that are never read but are allowed to hold anything: they stand just
// left of the tag piece.
inline constexpr Rect kStrayPixels{260, 112, 260, 114};

// Level-meter box: eight bars of two columns, bar 1 at the right, eight 2x2 steps each.
inline constexpr Rect kMeterBox{216, 122, 238, 137};
inline constexpr int kMeterFirstEntry = 160;
inline constexpr int kMeterLastEntry = 223;
inline constexpr int kMeterBars = 8;
inline constexpr int kMeterSteps = 8;

// Left column of bar k (1..8).
constexpr int MeterBarColumn(int bar) {
  return 237 - 3 * (bar - 1);
}
// Entry of step j (0..7, bottom first) of bar k (1..8).
constexpr int MeterEntry(int bar, int step) {
  return kMeterFirstEntry + 8 * (bar - 1) + step;
}
// Top row of step j.
constexpr int MeterStepRow(int step) {
  return 136 - 2 * step;
}

// The entry that the box must hold at (x, y) inside kMeterBox: a step's entry or 0 between bars.
constexpr int MeterBoxEntry(int x, int y) {
  const int from_right = 238 - x;  // 0, 1 = bar 1; 2 = gap; 3, 4 = bar 2 ...
  if (from_right % 3 == 2) return 0;
  const int bar = from_right / 3 + 1;
  const int step = (137 - y) / 2;
  return MeterEntry(bar, step);
}

// The bevelled frame around the box: dark top and left, light bottom and right, panel grey
// between frame and box.
inline constexpr Rect kMeterFrame{214, 120, 240, 139};
inline constexpr int kMeterFrameDark = 25;
inline constexpr int kMeterFrameLight = 21;
inline constexpr int kPanelGrey = 23;

// Tag piece: a grey frame with lettering inside that lights with bar 2's steps 2..6.
inline constexpr Rect kTagFrame{264, 122, 281, 129};
inline constexpr Rect kTagLettering{266, 124, 279, 127};

// The only entry a lettering pixel in column x may use, or 0 where no lettering may stand.
constexpr int TagLetteringEntry(int x) {
  switch (x) {
    case 266:
    case 279:
      return 170;
    case 267:
    case 268:
    case 277:
    case 278:
      return 171;
    case 269:
    case 276:
      return 172;
    case 271:
    case 274:
      return 173;
    case 272:
    case 273:
      return 174;
    default:
      return 0;
  }
}

// The grey ramp: entry 16 lightest, 31 darkest.
inline constexpr int kGreyFirst = 16;
inline constexpr int kGreyLast = 31;

// The font's vertical ramp: row r of a glyph cell of the two glyph rows is drawn in 112 + r.
inline constexpr int kFontRampFirst = 112;
inline constexpr int kFontRampLast = 126;

// Glyph cells without a glyph of their own.
inline constexpr int kBlankCellX = 256;
inline constexpr int kBlankCellY = 95;
inline constexpr int kCommaCellX = 272;
inline constexpr int kCommaCellY = 96;

// Pixels shared by the comma's cell and the tag piece; they stay 0.
inline constexpr Rect kCommaTagOverlap{272, 111, 281, 111};

// Scroll text framing around the 229-byte message.
inline constexpr int kMessageOffset = 7;
inline constexpr int kMessageSize = 229;

}  // namespace artwork
