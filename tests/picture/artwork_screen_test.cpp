// SPDX-License-Identifier: GPL-2.0-or-later
// The real artwork on the real program's screen: once the picture is set up and faded in, the
// frame shows the logo panel and the tag piece at their places in the saved palette, pixel for
// pixel, and nothing else; what the show never reads changes nothing on screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/artwork.h"
#include "support/capture_run.h"

namespace {

using namespace vorn_test;

constexpr int kW = 320;

std::vector<std::uint8_t> RealBlock() {
  return std::vector<std::uint8_t>(picture::ArtworkBlock,
                                   picture::ArtworkBlock + picture::kArtworkBlockSize);
}

// What a screen pixel shows once the picture is set up: the panel and the tag piece copied to
// their places, everything else index 0, in the artwork palette with the meter's entries black.
std::uint32_t Expected(const std::vector<std::uint8_t>& block, int x, int y) {
  std::uint8_t index = 0;
  if (x >= 20 && x <= 273 && y >= 10 && y <= 166) {
    index = block[static_cast<std::size_t>((y - 10) * kW + (x - 20))];
  } else if (x >= 279 && x <= 299 && y >= 147 && y <= 165) {
    index = block[static_cast<std::size_t>((y - 36) * kW + (x - 18))];
  }
  if (index >= 160 && index <= 224) return 0;
  const std::uint8_t* e = &block[picture::kArtPaletteOffset + 3u * index];
  return ShownRgb(e[0], e[1], e[2]);
}

// Runs the show and returns the last frame before the scroller's first frame (the first level
// read), or the last frame of the run if the scroller never read a level.
std::optional<Image> FrameAfterSetUp(const std::string& name, const std::string& artwork) {
  std::vector<std::string> args = {"--keys", kSetupKeys, "--max-seconds", "8"};
  if (!artwork.empty()) {
    args.push_back("--artwork");
    args.push_back(artwork);
  }
  const std::string trace = FreshDirectory(name + "-trace") + "/trace.jsonl";
  std::vector<std::string> traced = args;
  traced.push_back("--trace");
  traced.push_back(trace);
  const auto first = RunCapture(name + "-find", traced);
  EXPECT_EQ(first.process.exit_code, 124) << first.process.err;
  long frame = ReadSummary(first.out_dir)["retraces"].Int() - 1;
  for (const JsonObject& event : ReadTrace(trace)) {
    if (event.at("ev").text == "level") {
      frame = event.at("f").Int() - 1;
      break;
    }
  }
  args.push_back("--frames");
  args.push_back(std::to_string(frame));
  const auto run = RunCapture(name, args);
  EXPECT_EQ(run.process.exit_code, 124) << run.process.err;
  return ReadFrame(run.out_dir, frame);
}

int CountMismatches(const Image& frame, const std::vector<std::uint8_t>& block) {
  int mismatches = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (frame.At(x, y) != Expected(block, x, y) && ++mismatches <= 8) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << std::hex << frame.At(x, y)
                      << ", expected " << Expected(block, x, y);
      }
    }
  }
  return mismatches;
}

}  // namespace

TEST(ArtworkOnScreen, PanelAndTagPieceShowPixelForPixelAndNothingElseIsLit) {
  const auto frame = FrameAfterSetUp("artwork-on-screen", "");
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width, 320);
  ASSERT_EQ(frame->height, 200);
  EXPECT_EQ(CountMismatches(*frame, RealBlock()), 0);
}

TEST(ArtworkOnScreen, WhatTheShowNeverReadsChangesNothingOnScreen) {
  std::vector<std::uint8_t> block = RealBlock();
  // Pixels outside every region the show reads, including the three left of the tag piece.
  for (int y = 0; y <= 156; ++y) block[static_cast<std::size_t>(y * kW + 300)] = 15;
  for (int y = 112; y <= 114; ++y) block[static_cast<std::size_t>(y * kW + 260)] = 15;
  for (int x = 0; x < kW; ++x) block[static_cast<std::size_t>(195 * kW + x)] = 15;
  // The artwork palette's meter entries, which the show blacks before it saves the palette.
  for (int e = 160; e <= 224; ++e) {
    for (int c = 0; c < 3; ++c) block[picture::kArtPaletteOffset + 3u * e + c] = 63;
  }
  const std::string artwork = FreshDirectory("artwork-never-read-block") + "/block.bin";
  WriteFile(artwork, block);
  const auto frame = FrameAfterSetUp("artwork-never-read", artwork);
  ASSERT_TRUE(frame);
  EXPECT_EQ(CountMismatches(*frame, RealBlock()), 0);
}
