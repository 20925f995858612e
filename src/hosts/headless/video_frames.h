// SPDX-License-Identifier: GPL-2.0-or-later
// The display as the video shows it: the picture at the display's own size as palette indices
// (the framebuffer through the DAC, or the text screen in its 16 colours), enlarged to the
// video's size (4:3, 640x480 unless chosen) with sharp pixels, each output pixel the display
// pixel under it, in YUV 4:2:0 as the encoder takes it (BT.601, limited range).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/common/sharp_scale.h"
#include "platform/display.h"

namespace hosts::headless {

// The video's size unless another is chosen.
inline constexpr int kVideoWidth = 640;
inline constexpr int kVideoHeight = 480;

struct IndexedFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;         // width x height, row by row
  std::array<std::uint32_t, 256> palette{};  // 0xRRGGBB
  // In text mode, how each cell looks: the same looks draw the same screen, which is then not
  // drawn again.
  bool text = false;
  platform::TextLooks looks{};
};

// The enlargement: the video's size (both even), and what it keeps between frames: each source
// row's share of the chroma.
struct Enlargement {
  int width = kVideoWidth;
  int height = kVideoHeight;
  std::vector<std::uint16_t> u_pairs;  // per source row, per chroma column: two U values summed
  std::vector<std::uint16_t> v_pairs;
  std::vector<int> columns;  // the source column of each output column
};

// The display as frame n shows it, into `out`, which holds the frame before.
void CaptureIndexedFrame(std::int64_t frame, IndexedFrame& out);

// The frame enlarged into a YUV 4:2:0 picture of the enlargement's size: the Y plane, then U,
// then V. With `before`, the frame that yuv holds, only the rows that changed are made again.
void EnlargeToYuv(const IndexedFrame& frame, const IndexedFrame* before, Enlargement& kept,
                  std::vector<std::uint8_t>& yuv);

}  // namespace hosts::headless
