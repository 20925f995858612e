// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "hosts/headless/video_frames.h"

namespace {

using hosts::headless::Enlargement;
using hosts::headless::EnlargeToYuv;
using hosts::headless::IndexedFrame;

// Compares two ways of making the same enlarged picture: one updates the output of the frame
// before, the other starts with nothing kept. The frame changes step by step, and the updated
// output, its Enlargement and the previous frame are carried through all steps, so an error left
// by one step can show in a later one.
IndexedFrame Frame(int width, int height) {
  IndexedFrame f;
  f.width = width;
  f.height = height;
  f.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < f.indices.size(); ++i) {
    // The column part runs on across rows and the row part adds 0 to 32: in a 320-wide frame,
    // pixel 330 gives 1 + 8 = 9. No index passes 38, so 200, 201 and 255 are unused until a step
    // writes them.
    f.indices[i] = static_cast<std::uint8_t>(i % 7 + i / static_cast<std::size_t>(width) % 5 * 8);
  }
  for (std::size_t i = 0; i < 256; ++i) {
    f.palette[i] = static_cast<std::uint32_t>(i * 0x010305U & 0xFFFFFFU);
  }
  return f;
}

// Each step's picture, made from the one before, is the picture made from nothing.
TEST(VideoFrames, APictureMadeFromTheOneBeforeIsThePictureMadeWhole) {
  struct Step {
    const char* what;
    void (*change)(IndexedFrame&);
  };
  // The order matters: the third step recolours entry 200, which is on screen only because the
  // second step put it there.
  const Step steps[] = {
      {"nothing", [](IndexedFrame&) {}},
      {"a colour on a few rows",
       [](IndexedFrame& f) {
         for (std::size_t x = 100; x < 140; ++x) f.indices[150 * 320 + x] = 200;
         f.palette[200] = 0x00FF00;
       }},
      {"that colour again", [](IndexedFrame& f) { f.palette[200] = 0x3040F0; }},
      {"a colour no pixel shows", [](IndexedFrame& f) { f.palette[255] = 0xFFFFFF; }},
      {"a colour most rows show", [](IndexedFrame& f) { f.palette[3] = 0x102030; }},
      {"pixels of the last row", [](IndexedFrame& f) { f.indices.back() = 9; }},
      {"pixels and colours together",
       [](IndexedFrame& f) {
         f.indices[0] = 201;
         f.palette[201] = 0x808080;
         f.palette[1] = 0x010101;
       }},
      {"another size", [](IndexedFrame& f) { f = Frame(720, 400); }},
      {"a colour at the other size", [](IndexedFrame& f) { f.palette[12] = 0xAA5500; }},
      {"back to the first size", [](IndexedFrame& f) { f = Frame(320, 200); }},
  };
  // At the video's own size and at another.
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{962, 722}}) {
    IndexedFrame shown = Frame(320, 200);
    Enlargement kept;
    kept.width = width;
    kept.height = height;
    std::vector<std::uint8_t> yuv;
    // With no frame before it, this call fills the output that the first step updates.
    EnlargeToYuv(shown, nullptr, kept, yuv);
    for (const Step& step : steps) {
      const IndexedFrame before = shown;
      step.change(shown);
      EnlargeToYuv(shown, &before, kept, yuv);
      // New for each step, so nothing kept from earlier steps can reach the picture used as
      // reference.
      Enlargement fresh;
      fresh.width = width;
      fresh.height = height;
      std::vector<std::uint8_t> whole;
      EnlargeToYuv(shown, nullptr, fresh, whole);
      EXPECT_TRUE(yuv == whole) << step.what << " at " << width << "x" << height;
    }
  }
}

}  // namespace
