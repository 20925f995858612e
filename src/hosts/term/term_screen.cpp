// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/term/term_screen.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/cp437.h"

namespace hosts::term {
namespace {

constexpr char32_t kFullBlock = U'\u2588';

// A colour as the terminal is told it: 24-bit, or an index of its palette.
using Pen = std::uint32_t;
constexpr Pen kNoPen = 0xFFFFFFFFU;

// A cell as it was sent: its character and its two colours as sent (kNoPen where the character
// does not show that colour).
struct SentCell {
  char32_t character = 0;
  Pen foreground = kNoPen;
  Pen background = kNoPen;
  bool operator==(const SentCell&) const = default;
};

struct Screen {
  int columns = 0;
  int rows = 0;
  ColourMode mode = ColourMode::kTrueColour;
  std::vector<Cell> wanted;
  std::vector<SentCell> sent;
  bool sent_known = false;  // false: the terminal's cells are unknown (clear and send all)
  CursorState wanted_cursor;
  CursorState sent_cursor;
  bool cursor_known = false;
  // The terminal's own state while encoding: its pen and where its cursor stands.
  Pen pen_foreground = kNoPen;
  Pen pen_background = kNoPen;
  int at_row = -1;
  int at_column = -1;
};

Screen screen;

// The 16 standard colours as the PC's text mode shows them, in the terminal's order (black, red,
// green, yellow, blue, magenta, cyan, white, then the bright ones).
constexpr std::array<std::uint32_t, 16> kStandard16 = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int Red(std::uint32_t rgb) {
  return static_cast<int>((rgb >> 16) & 0xFF);
}
int Green(std::uint32_t rgb) {
  return static_cast<int>((rgb >> 8) & 0xFF);
}
int Blue(std::uint32_t rgb) {
  return static_cast<int>(rgb & 0xFF);
}

// Distance as the eye weighs it, roughly: green counts most, blue least.
int Distance(std::uint32_t a, std::uint32_t b) {
  const int r = Red(a) - Red(b);
  const int g = Green(a) - Green(b);
  const int bl = Blue(a) - Blue(b);
  return 3 * r * r + 4 * g * g + 2 * bl * bl;
}

std::uint32_t Palette256(int index) {
  if (index < 16) return kStandard16[static_cast<std::size_t>(index)];
  if (index < 232) {
    const int i = index - 16;
    return static_cast<std::uint32_t>(kCubeLevels[static_cast<std::size_t>(i / 36)] << 16 |
                                      kCubeLevels[static_cast<std::size_t>((i / 6) % 6)] << 8 |
                                      kCubeLevels[static_cast<std::size_t>(i % 6)]);
  }
  const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
  return grey << 16 | grey << 8 | grey;
}

// The last colours looked up, by a hash of the colour: a screen has few colours, and each
// lookup of the nearest one compares with the whole palette.
struct NearestMemo {
  std::array<std::uint32_t, 4096> rgb;
  std::array<Pen, 4096> pen;
  ColourMode mode = ColourMode::kTrueColour;
  NearestMemo() { rgb.fill(0xFFFFFFFFU); }
};

NearestMemo memo;

Pen PenFor(std::uint32_t rgb) {
  rgb &= 0xFFFFFFU;
  if (screen.mode == ColourMode::kTrueColour) return rgb;
  if (memo.mode != screen.mode) {
    memo.rgb.fill(0xFFFFFFFFU);
    memo.mode = screen.mode;
  }
  const std::size_t slot = ((rgb * 2654435761U) >> 20) & 0xFFF;
  if (memo.rgb[slot] != rgb) {
    memo.rgb[slot] = rgb;
    memo.pen[slot] = screen.mode == ColourMode::k256 ? Nearest256(rgb) : Nearest16(rgb);
  }
  return memo.pen[slot];
}

bool IsBlank(char32_t c) {
  return c == U' ' || c == 0;
}

SentCell AsSent(const Cell& cell) {
  SentCell sent{cell.character == 0 ? U' ' : cell.character, PenFor(cell.foreground),
                PenFor(cell.background)};
  // A blank shows only its background, a full block only its foreground.
  if (IsBlank(sent.character)) sent.foreground = kNoPen;
  if (sent.character == kFullBlock) sent.background = kNoPen;
  return sent;
}

void AppendNumber(int n, std::string& out) {
  char digits[12];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (k > 0) out += digits[--k];
}

void AppendColour(bool foreground, Pen pen, std::string& out) {
  switch (screen.mode) {
    case ColourMode::kTrueColour:
      out += foreground ? "38;2;" : "48;2;";
      AppendNumber(Red(pen), out);
      out += ';';
      AppendNumber(Green(pen), out);
      out += ';';
      AppendNumber(Blue(pen), out);
      return;
    case ColourMode::k256:
      out += foreground ? "38;5;" : "48;5;";
      AppendNumber(static_cast<int>(pen), out);
      return;
    case ColourMode::k16: {
      const int base = (foreground ? 30 : 40) + (pen >= 8 ? 60 : 0);
      AppendNumber(base + static_cast<int>(pen % 8), out);
      return;
    }
  }
}

void SetPen(const SentCell& cell, std::string& out) {
  const bool foreground = cell.foreground != kNoPen && cell.foreground != screen.pen_foreground;
  const bool background = cell.background != kNoPen && cell.background != screen.pen_background;
  if (!foreground && !background) return;
  out += "\x1b[";
  if (foreground) AppendColour(true, cell.foreground, out);
  if (foreground && background) out += ';';
  if (background) AppendColour(false, cell.background, out);
  out += 'm';
  if (foreground) screen.pen_foreground = cell.foreground;
  if (background) screen.pen_background = cell.background;
}

bool PenShows(const SentCell& cell) {
  return (cell.foreground == kNoPen || cell.foreground == screen.pen_foreground) &&
         (cell.background == kNoPen || cell.background == screen.pen_background);
}

int Utf8Length(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

void MoveTo(int row, int column, std::string& out) {
  if (row == screen.at_row && column == screen.at_column) return;
  if (row == screen.at_row && column > screen.at_column) {
    // Writing the cells between again costs less than a jump where they are few and the pen
    // shows them as they are.
    const int gap = column - screen.at_column;
    const std::size_t first = static_cast<std::size_t>(row * screen.columns + screen.at_column);
    int rewrite = 0;
    for (int k = 0; k < gap && rewrite >= 0; ++k) {
      const SentCell& between = screen.sent[first + static_cast<std::size_t>(k)];
      rewrite = PenShows(between) ? rewrite + Utf8Length(between.character) : -1;
    }
    const int jump = gap < 10 ? 4 : gap < 100 ? 5 : 6;
    if (rewrite >= 0 && rewrite <= jump) {
      for (int k = 0; k < gap; ++k) {
        platform::AppendUtf8(out, screen.sent[first + static_cast<std::size_t>(k)].character);
      }
    } else {
      out += "\x1b[";
      AppendNumber(gap, out);
      out += 'C';
    }
  } else {
    out += "\x1b[";
    AppendNumber(row + 1, out);
    if (column > 0) {
      out += ';';
      AppendNumber(column + 1, out);
    }
    out += 'H';
  }
  screen.at_row = row;
  screen.at_column = column;
}

void EncodeCursor(std::string& out, bool cells_changed) {
  const CursorState& want = screen.wanted_cursor;
  CursorState& sent = screen.sent_cursor;
  if (screen.cursor_known && want == sent && !(want.visible && cells_changed)) return;
  if (!want.visible) {
    if (!screen.cursor_known || sent.visible) out += "\x1b[?25l";
  } else {
    if (!screen.cursor_known || sent.block != want.block || !sent.visible) {
      // A steady block or underline; it blinks at the text mode's own pace.
      out += want.block ? "\x1b[2 q" : "\x1b[4 q";
    }
    MoveTo(want.row, want.column, out);
    out += "\x1b[?25h";
  }
  sent = want;
  screen.cursor_known = true;
}

}  // namespace

void ResizeScreen(int columns, int rows, ColourMode mode) {
  screen.columns = std::max(columns, 0);
  screen.rows = std::max(rows, 0);
  screen.mode = mode;
  const auto n = static_cast<std::size_t>(screen.columns * screen.rows);
  screen.wanted.assign(n, Cell{});
  screen.sent.assign(n, SentCell{});
  ForgetShown();
}

int ScreenColumns() {
  return screen.columns;
}
int ScreenRows() {
  return screen.rows;
}
ColourMode ScreenColourMode() {
  return screen.mode;
}

void ForgetShown() {
  screen.sent_known = false;
  screen.cursor_known = false;
  screen.pen_foreground = screen.pen_background = kNoPen;
  screen.at_row = screen.at_column = -1;
}

void Want(int row, int column, const Cell& cell) {
  if (row < 0 || column < 0 || row >= screen.rows || column >= screen.columns) return;
  screen.wanted[static_cast<std::size_t>(row * screen.columns + column)] = cell;
}

const Cell& Wanted(int row, int column) {
  return screen.wanted[static_cast<std::size_t>(row * screen.columns + column)];
}

void WantCursor(const CursorState& cursor) {
  screen.wanted_cursor = cursor;
}

void EncodeChanges(std::string& out) {
  const std::size_t start = out.size();
  if (!screen.sent_known) {
    // Cleared, then every cell sent: what the terminal fills a cleared screen with is its own
    // affair.
    out += "\x1b[0m\x1b[2J";
    screen.pen_foreground = screen.pen_background = kNoPen;
    std::fill(screen.sent.begin(), screen.sent.end(), SentCell{});
    screen.sent_known = true;
    screen.at_row = screen.at_column = -1;
  }
  bool hid_cursor = false;
  for (int row = 0; row < screen.rows; ++row) {
    for (int column = 0; column < screen.columns; ++column) {
      const auto i = static_cast<std::size_t>(row * screen.columns + column);
      const SentCell cell = AsSent(screen.wanted[i]);
      if (cell == screen.sent[i]) continue;
      if (!hid_cursor && screen.cursor_known && screen.sent_cursor.visible) {
        out += "\x1b[?25l";
        screen.sent_cursor.visible = false;
      }
      hid_cursor = true;
      MoveTo(row, column, out);
      SetPen(cell, out);
      platform::AppendUtf8(out, cell.character);
      screen.sent[i] = cell;
      // At the last column the cursor's place is the terminal's own business.
      screen.at_column = column + 1 < screen.columns ? column + 1 : -1;
      if (screen.at_column < 0) screen.at_row = -1;
    }
  }
  EncodeCursor(out, out.size() != start);
}

void EncodeLine(const std::vector<Cell>& cells, std::string& out) {
  const Pen foreground = screen.pen_foreground;
  const Pen background = screen.pen_background;
  screen.pen_foreground = screen.pen_background = kNoPen;
  for (const Cell& cell : cells) {
    const SentCell sent = AsSent(cell);
    SetPen(sent, out);
    platform::AppendUtf8(out, sent.character);
  }
  out += "\x1b[0m";
  screen.pen_foreground = foreground;
  screen.pen_background = background;
}

std::uint8_t Nearest256(std::uint32_t rgb) {
  int best = 16;
  int best_distance = Distance(rgb, Palette256(16));
  for (int i = 17; i < 256; ++i) {
    const int d = Distance(rgb, Palette256(i));
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

std::uint8_t Nearest16(std::uint32_t rgb) {
  int best = 0;
  int best_distance = Distance(rgb, kStandard16[0]);
  for (int i = 1; i < 16; ++i) {
    const int d = Distance(rgb, kStandard16[static_cast<std::size_t>(i)]);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace hosts::term
