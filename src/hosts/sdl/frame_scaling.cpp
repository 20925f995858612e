// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/frame_scaling.h"

#include <algorithm>
#include <cstring>

namespace hosts::sdl {
namespace {

// The smooth step's positions are fixed-point with 16 fraction bits; its weights keep 7 of them.
constexpr int kFractionBits = 16;
constexpr std::int64_t kOne = std::int64_t{1} << kFractionBits;
constexpr int kWeightBits = 7;
constexpr unsigned kWeightOne = 1U << kWeightBits;

// a x (1 - w) + b x w per channel, w in 1/128, rounded down.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, unsigned weight) {
  const unsigned rest = kWeightOne - weight;
  const std::uint32_t red_blue =
      (((a & 0xFF00FFU) * rest + (b & 0xFF00FFU) * weight) >> kWeightBits) & 0xFF00FFU;
  const std::uint32_t green =
      (((a & 0x00FF00U) * rest + (b & 0x00FF00U) * weight) >> kWeightBits) & 0x00FF00U;
  return red_blue | green;
}

// Where both axes mix, the four pixels' weights are multiplied and the sum is rounded down once.
// A row mixed between two rows is kept unrounded for that: red and blue in one word (red from
// bit 32, blue from bit 0), green in another, each at most 255 x 128.
inline std::uint64_t SpreadRedBlue(std::uint32_t c) {
  return (static_cast<std::uint64_t>(c & 0xFF0000U) << 16) | (c & 0xFFU);
}

inline std::uint32_t MixMixed(std::uint64_t red_blue_a, std::uint64_t red_blue_b,
                              std::uint32_t green_a, std::uint32_t green_b, unsigned weight) {
  const unsigned rest = kWeightOne - weight;
  const std::uint64_t red_blue = red_blue_a * rest + red_blue_b * weight;
  const std::uint32_t green = (green_a * rest + green_b * weight) >> (2 * kWeightBits);
  return static_cast<std::uint32_t>(((red_blue >> (32 + 2 * kWeightBits)) & 0xFFU) << 16 |
                                    green << 8 | ((red_blue >> (2 * kWeightBits)) & 0xFFU));
}

// One axis: `source` display pixels enlarged `factor` times with sharp pixels, then smoothly to
// `out` pixels. Output pixel d stands at (d + 1/2) x enlarged / out - 1/2 in the sharp
// enlargement (the start rounded to the nearest 1/65536, the step rounded down), and mixes the
// two pixels around that place; before the first pixel's centre and after the last one's, it
// takes the edge pixel.
void PlanAxis(int source, int factor, int out, std::vector<Tap>& taps) {
  taps.assign(static_cast<std::size_t>(std::max(out, 0)), Tap{});
  if (out <= 0 || source <= 0) return;
  const std::int64_t enlarged = std::int64_t{source} * factor;
  const std::int64_t step = (enlarged << kFractionBits) / out;
  std::int64_t position = (kOne / 2 * enlarged + out / 2) / out - kOne / 2;
  for (Tap& tap : taps) {
    std::int64_t first = 0;
    std::int64_t second = 0;
    unsigned weight = 0;
    if (position >= 0) {
      const std::int64_t index = position >> kFractionBits;
      if (index > enlarged - 2) {
        first = second = enlarged - 1;
      } else {
        first = index;
        second = index + 1;
        weight =
            static_cast<unsigned>(position >> (kFractionBits - kWeightBits)) & (kWeightOne - 1);
      }
    }
    tap.first = static_cast<std::uint16_t>(first / factor);
    tap.second = static_cast<std::uint16_t>(second / factor);
    tap.weight = static_cast<std::uint8_t>(weight);
    // Two pixels of one display pixel's sharp enlargement mix to that pixel.
    if (tap.weight == 0 || tap.first == tap.second) {
      tap.second = tap.first;
      tap.weight = 0;
    }
    position += step;
  }
}

// The output pixels [from, to) along an axis that take any of the display pixels [first, last].
void Reach(const std::vector<Tap>& taps, int first, int last, int& from, int& to) {
  const auto begin = std::partition_point(taps.begin(), taps.end(),
                                          [first](const Tap& t) { return t.second < first; });
  const auto end =
      std::partition_point(begin, taps.end(), [last](const Tap& t) { return t.first <= last; });
  from = static_cast<int>(begin - taps.begin());
  to = static_cast<int>(end - taps.begin());
}

}  // namespace

Rect PictureArea(int width, int height) {
  Rect area{0, 0, width, height};
  if (width * 3 > height * 4) {
    area.w = height * 4 / 3;
    area.x = (width - area.w) / 2;
  } else {
    area.h = width * 3 / 4;
    area.y = (height - area.h) / 2;
  }
  return area;
}

SharpFactors SharpFactorsFor(int width, int height, const Rect& area) {
  SharpFactors factors;
  if (width <= 0 || height <= 0) return factors;
  factors.x = std::max(1, area.w / width);
  factors.y = std::max(1, area.h / height);
  factors.exact = factors.x * width == area.w && factors.y * height == area.h;
  return factors;
}

void PlanScaling(int source_width, int source_height, const Rect& area, Scaling& scaling) {
  scaling.source_width = source_width;
  scaling.source_height = source_height;
  scaling.area = area;
  const SharpFactors factors = SharpFactorsFor(source_width, source_height, area);
  PlanAxis(source_width, factors.x, area.w, scaling.columns);
  PlanAxis(source_height, factors.y, area.h, scaling.rows);
  scaling.sharp_columns.resize(scaling.columns.size());
  std::transform(scaling.columns.begin(), scaling.columns.end(), scaling.sharp_columns.begin(),
                 [](const Tap& t) { return t.first; });
  const std::size_t width = static_cast<std::size_t>(std::max(source_width, 0));
  scaling.mixed.resize(width);
  scaling.mixed_red_blue.resize(width);
  scaling.mixed_green.resize(width);
}

Rect OutputRect(const Scaling& scaling, const Rect& source) {
  if (source.w <= 0 || source.h <= 0) return {};
  int x0 = 0;
  int x1 = 0;
  int y0 = 0;
  int y1 = 0;
  Reach(scaling.columns, source.x, source.x + source.w - 1, x0, x1);
  Reach(scaling.rows, source.y, source.y + source.h - 1, y0, y1);
  if (x0 >= x1 || y0 >= y1) return {};
  return {scaling.area.x + x0, scaling.area.y + y0, x1 - x0, y1 - y0};
}

void ScaleInto(Scaling& scaling, const std::uint32_t* source, const Rect& out,
               std::uint32_t* pixels, int pitch) {
  const Rect& area = scaling.area;
  const int x0 = std::max(out.x - area.x, 0);
  const int y0 = std::max(out.y - area.y, 0);
  ScaleRows(scaling, source, out,
            pixels + static_cast<std::ptrdiff_t>(area.y + y0) * pitch + area.x + x0, pitch);
}

void ScaleRows(Scaling& scaling, const std::uint32_t* source, const Rect& out, std::uint32_t* first,
               int pitch) {
  const Rect& area = scaling.area;
  const int x0 = std::max(out.x - area.x, 0);
  const int x1 = std::min(out.x + out.w - area.x, area.w);
  const int y0 = std::max(out.y - area.y, 0);
  const int y1 = std::min(out.y + out.h - area.y, area.h);
  if (x0 >= x1 || y0 >= y1) return;
  const Tap* columns = scaling.columns.data();
  const std::uint16_t* sharp_columns = scaling.sharp_columns.data();
  const std::size_t width = static_cast<std::size_t>(scaling.source_width);
  // The display columns this part of the output takes, and whether any of its columns mixes two.
  const std::size_t from = columns[x0].first;
  const std::size_t to = std::size_t{columns[x1 - 1].second} + 1;
  const bool columns_mix =
      std::any_of(columns + x0, columns + x1, [](const Tap& t) { return t.weight != 0; });
  const std::size_t run = static_cast<std::size_t>(x1 - x0);
  std::uint32_t* made = nullptr;  // the output row last made
  std::uint32_t* mixed = scaling.mixed.data();
  std::uint64_t* mixed_red_blue = scaling.mixed_red_blue.data();
  std::uint32_t* mixed_green = scaling.mixed_green.data();
  const Tap* previous = nullptr;
  for (int y = y0; y < y1; ++y) {
    const Tap& row = scaling.rows[static_cast<std::size_t>(y)];
    std::uint32_t* to_window = first + static_cast<std::ptrdiff_t>(y - y0) * pitch;
    // An output row made of the same display rows as the one above is that row again.
    if (previous != nullptr && previous->first == row.first && previous->second == row.second &&
        previous->weight == row.weight) {
      std::memcpy(to_window, made, run * sizeof(std::uint32_t));
      continue;
    }
    previous = &row;
    made = to_window;
    const std::uint32_t* line = source + row.first * width;
    if (row.weight != 0) {
      // Rows mix first (rounded where no column mixes; kept whole for the columns that do).
      const std::uint32_t* below = source + row.second * width;
      const unsigned weight = row.weight;
      const unsigned rest = kWeightOne - weight;
      for (std::size_t s = from; s < to; ++s) mixed[s] = Mix(line[s], below[s], weight);
      if (columns_mix) {
        for (std::size_t s = from; s < to; ++s) {
          mixed_red_blue[s] = SpreadRedBlue(line[s]) * rest + SpreadRedBlue(below[s]) * weight;
          mixed_green[s] = ((line[s] >> 8) & 0xFFU) * rest + ((below[s] >> 8) & 0xFFU) * weight;
        }
      }
    }
    const std::uint32_t* taken = row.weight != 0 ? mixed : line;
    if (!columns_mix) {
      for (int x = x0; x < x1; ++x) made[x - x0] = taken[sharp_columns[x]];
    } else if (row.weight == 0) {
      for (int x = x0; x < x1; ++x) {
        const Tap& column = columns[x];
        made[x - x0] = column.weight == 0
                           ? line[column.first]
                           : Mix(line[column.first], line[column.second], column.weight);
      }
    } else {
      for (int x = x0; x < x1; ++x) {
        const Tap& column = columns[x];
        made[x - x0] =
            column.weight == 0
                ? mixed[column.first]
                : MixMixed(mixed_red_blue[column.first], mixed_red_blue[column.second],
                           mixed_green[column.first], mixed_green[column.second], column.weight);
      }
    }
  }
}

}  // namespace hosts::sdl
