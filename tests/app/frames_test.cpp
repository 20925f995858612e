// SPDX-License-Identifier: GPL-2.0-or-later
// --frames all and --frames N- save every frame to the run's end; --frame-size makes every frame
// one size, the text screens and the picture alike, each pixel the display's pixel under it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/capture_run.h"
#include "support/data_cases.h"

namespace {

std::vector<long> FramesWritten(const std::string& out_dir) {
  std::vector<long> frames;
  const vorn_test::JsonObject summary = vorn_test::ReadSummary(out_dir);
  for (const double frame : summary.at("frames_written").array) {
    frames.push_back(static_cast<long>(frame));
  }
  return frames;
}

TEST(CaptureFrames, AllOfThemAtOneSizeAndARangeToTheEnd) {
  const std::string keys = vorn_test::KeysEndingShowAt(2);
  const auto all = vorn_test::RunCapture(
      "frames-all", {"--keys", keys, "--frames", "all", "--frame-size", "640x480"});
  ASSERT_EQ(all.process.exit_code, 0) << all.process.err;
  const std::vector<long> written = FramesWritten(all.out_dir);
  const long retraces = vorn_test::ReadSummary(all.out_dir).at("retraces").Int();
  // Every frame the run showed, one after another, from the first to the last.
  ASSERT_GT(written.size(), 700u);
  for (std::size_t i = 0; i < written.size(); ++i) ASSERT_EQ(written[i], static_cast<long>(i + 1));
  EXPECT_GE(written.back(), retraces - 1);
  EXPECT_LE(written.back(), retraces + 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(all.out_dir + "/frames"),
                          std::filesystem::directory_iterator()),
            static_cast<long>(written.size()));

  // A range without its end goes on to the run's end.
  const auto open = vorn_test::RunCapture("frames-open", {"--keys", keys, "--frames", "500-"});
  ASSERT_EQ(open.process.exit_code, 0) << open.process.err;
  const std::vector<long> tail = FramesWritten(open.out_dir);
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(tail.front(), 500);
  EXPECT_EQ(tail.back(), written.back());
  EXPECT_EQ(tail.size(), static_cast<std::size_t>(written.back() - 499));

  // Each frame at 640x480 is the frame as displayed, enlarged with sharp pixels: the picture
  // (320x200) and the end screen (720x400).
  for (const long frame : {100L, written.back()}) {
    SCOPED_TRACE(frame);
    const auto scaled = vorn_test::ReadFrame(all.out_dir, frame);
    const auto shown = vorn_test::ReadFrame(open.out_dir, frame >= 500 ? frame : -1);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width, 640);
    EXPECT_EQ(scaled->height, 480);
    std::optional<vorn_test::Image> reference = shown;
    if (!reference) {
      const auto one =
          vorn_test::RunCapture("frames-one", {"--keys", keys, "--frames", std::to_string(frame)});
      reference = vorn_test::ReadFrame(one.out_dir, frame);
    }
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->width, frame == 100 ? 320 : 720);
    int different = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (scaled->At(x, y) !=
            reference->At(x * reference->width / 640, y * reference->height / 480)) {
          ++different;
        }
      }
    }
    EXPECT_EQ(different, 0);
  }
}

}  // namespace
