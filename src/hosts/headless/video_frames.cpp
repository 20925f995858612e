// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/video_frames.h"

#include <algorithm>
#include <cstring>

#include "platform/display.h"
#include "platform/vga.h"

namespace hosts::headless {
namespace {

// BT.601 in the limited range, 8-bit integer form.
struct Yuv {
  std::array<std::uint8_t, 256> y{};
  // Chroma runs from 16 to 240 with 128 for grey, so the sums of two that EnlargeToYuv keeps can
  // pass 255.
  std::array<std::uint16_t, 256> u{};
  std::array<std::uint16_t, 256> v{};
};

// Converts the palette once for a frame, so that each pixel then costs a table lookup and no
// arithmetic.
Yuv ToYuv(const std::array<std::uint32_t, 256>& palette) {
  Yuv out;
  for (std::size_t i = 0; i < 256; ++i) {
    const int r = static_cast<int>(palette[i] >> 16 & 0xFF);
    const int g = static_cast<int>(palette[i] >> 8 & 0xFF);
    const int b = static_cast<int>(palette[i] & 0xFF);
    // Adding 128 before the shift by 8 rounds to the nearest. Pure red, 0xFF0000, gives Y 82, U 90
    // and V 240.
    out.y[i] = static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    out.u[i] = static_cast<std::uint16_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    out.v[i] = static_cast<std::uint16_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
  }
  return out;
}

}  // namespace

// `out` has to come back as the last call left it: an unchanged text screen returns early and
// keeps the indices already there.
void CaptureIndexedFrame(std::int64_t frame, IndexedFrame& out) {
  // Text mode fills only the first 16 entries, so the rest are cleared of what a graphics frame
  // left.
  out.palette.fill(0);
  if (platform::VideoMode() == platform::kGraphicsMode) {
    out.width = platform::kScreenWidth;
    out.height = platform::kScreenHeight;
    const auto& dac = platform::DacState();
    for (std::size_t i = 0; i < 256; ++i) out.palette[i] = platform::DacColour(dac[i]);
    const std::uint8_t* fb = platform::Framebuffer();
    out.indices.assign(fb, fb + platform::kFramebufferSize);
    // Makes the next text frame draw its indices again, even if its looks equal those kept from
    // before this graphics frame.
    out.text = false;
    return;
  }
  const std::array<std::uint32_t, 16> colours = platform::TextColours();
  std::copy(colours.begin(), colours.end(), out.palette.begin());
  // The colours are apart from the looks: they change (a fade, a colour cycle) where the cells
  // do not.
  platform::TextLooks looks;
  platform::LookAtText(platform::TextPhaseAt(frame), looks);
  // The palette is already new at this point, so a fade still shows though the cells are not
  // redrawn.
  if (out.text && out.width == platform::kTextPixelWidth && looks == out.looks) return;
  out.text = true;
  out.looks = looks;
  out.width = platform::kTextPixelWidth;
  out.height = platform::kTextPixelHeight;
  platform::RenderTextColours(out.looks, out.indices);
}

// Rows that did not change are not written, so `yuv` and the pairs in `kept` must still be those
// made from `before`; with a null `before` everything is made. Changed source rows are marked
// first, and luma and chroma are then rebuilt from those marks.
void EnlargeToYuv(const IndexedFrame& frame, const IndexedFrame* before, Enlargement& kept,
                  std::vector<std::uint8_t>& yuv) {
  const int out_width = kept.width;
  const int out_height = kept.height;
  const auto row_bytes = static_cast<std::size_t>(out_width);
  const std::size_t luma_bytes = row_bytes * static_cast<std::size_t>(out_height);
  // Each chroma plane has half the width and half the height: 640x480 takes 307200 luma bytes and
  // 76800 for each of U and V.
  const std::size_t chroma_bytes = luma_bytes / 4;
  yuv.resize(luma_bytes + 2 * chroma_bytes);
  const auto width = static_cast<std::size_t>(frame.width);
  const auto height = static_cast<std::size_t>(frame.height);
  // A frame with no size, or whose indices do not match it, comes out black. The next proper frame
  // differs from it in size or index count, so all its rows are made.
  if (width == 0 || height == 0 || frame.indices.size() != width * height) {
    std::memset(yuv.data(), 16, luma_bytes);
    std::memset(yuv.data() + luma_bytes, 128, 2 * chroma_bytes);
    return;
  }
  // A source row is made again when its pixels changed or it shows a palette entry whose colour
  // changed (all of them with another size): the scroller's colours move at most retraces, on a
  // few rows.
  const bool all = before == nullptr || before->width != frame.width ||
                   before->height != frame.height || before->indices.size() != frame.indices.size();
  std::array<bool, 256> recoloured{};
  bool any_recoloured = false;
  if (!all) {
    for (std::size_t i = 0; i < 256; ++i) {
      recoloured[i] = before->palette[i] != frame.palette[i];
      any_recoloured = any_recoloured || recoloured[i];
    }
  }
  const std::size_t chroma_width = row_bytes / 2;
  // While the size stays the same, resize keeps the old values, which the rows skipped below rely
  // on.
  kept.u_pairs.resize(height * chroma_width);
  kept.v_pairs.resize(height * chroma_width);
  const Yuv colours = ToYuv(frame.palette);
  std::vector<int>& columns = kept.columns;
  columns.resize(static_cast<std::size_t>(out_width));
  for (int x = 0; x < out_width; ++x) {
    columns[static_cast<std::size_t>(x)] = SourcePixel(x, frame.width, out_width);
  }
  // Each source row that changed: its chroma shares (the two pixels under each chroma column).
  std::vector<bool> changed(height, all);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* source = frame.indices.data() + y * width;
    if (!all) {
      // The frames have equal sizes here, so one offset serves both. The scan finds rows whose
      // indices are the same but whose colours are not.
      changed[y] = std::memcmp(source, before->indices.data() + y * width, width) != 0 ||
                   (any_recoloured && std::any_of(source, source + width,
                                                  [&](std::uint8_t i) { return recoloured[i]; }));
      if (!changed[y]) continue;
    }
    std::uint16_t* u_pairs = kept.u_pairs.data() + y * chroma_width;
    std::uint16_t* v_pairs = kept.v_pairs.data() + y * chroma_width;
    for (std::size_t cx = 0; cx < chroma_width; ++cx) {
      const std::uint8_t left = source[columns[2 * cx]];
      const std::uint8_t right = source[columns[2 * cx + 1]];
      u_pairs[cx] = static_cast<std::uint16_t>(colours.u[left] + colours.u[right]);
      v_pairs[cx] = static_cast<std::uint16_t>(colours.v[left] + colours.v[right]);
    }
  }
  // The luma: each output row from its source row, a row made once and copied while the source
  // row is the same.
  std::uint8_t* luma = yuv.data();
  // No source row has this number, so the first output row is never taken for a copy of one above
  // it.
  std::size_t made_from = height;
  for (int y = 0; y < out_height; ++y) {
    const auto sy = static_cast<std::size_t>(SourcePixel(y, frame.height, out_height));
    std::uint8_t* out = luma + static_cast<std::size_t>(y) * row_bytes;
    if (!changed[sy]) continue;
    // The copy comes from the output row just above, so output rows of one source row have to be
    // adjacent.
    if (sy == made_from) {
      std::memcpy(out, out - row_bytes, row_bytes);
      continue;
    }
    made_from = sy;
    const std::uint8_t* source = frame.indices.data() + sy * width;
    for (std::size_t x = 0; x < row_bytes; ++x) out[x] = colours.y[source[columns[x]]];
  }
  // Each chroma sample: the mean of the 2x2 output pixels it covers.
  std::uint8_t* u = yuv.data() + luma_bytes;
  std::uint8_t* v = u + chroma_bytes;
  for (int cy = 0; cy < out_height / 2; ++cy) {
    const auto top = static_cast<std::size_t>(SourcePixel(2 * cy, frame.height, out_height));
    const auto bottom = static_cast<std::size_t>(SourcePixel(2 * cy + 1, frame.height, out_height));
    // A chroma row can lie over two source rows. If either changed it is made again, using the
    // kept pairs of the other.
    if (!changed[top] && !changed[bottom]) continue;
    const std::uint16_t* u_top = kept.u_pairs.data() + top * chroma_width;
    const std::uint16_t* u_bottom = kept.u_pairs.data() + bottom * chroma_width;
    const std::uint16_t* v_top = kept.v_pairs.data() + top * chroma_width;
    const std::uint16_t* v_bottom = kept.v_pairs.data() + bottom * chroma_width;
    std::uint8_t* u_row = u + static_cast<std::size_t>(cy) * chroma_width;
    std::uint8_t* v_row = v + static_cast<std::size_t>(cy) * chroma_width;
    for (std::size_t cx = 0; cx < chroma_width; ++cx) {
      // Adding 2 rounds the mean of four: 90, 128, 128 and 128 sum to 474, and 476 >> 2 gives 119.
      u_row[cx] = static_cast<std::uint8_t>((u_top[cx] + u_bottom[cx] + 2) >> 2);
      v_row[cx] = static_cast<std::uint8_t>((v_top[cx] + v_bottom[cx] + 2) >> 2);
    }
  }
}

}  // namespace hosts::headless
