// SPDX-License-Identifier: GPL-2.0-or-later
// An emulated driver's show is the same bit for bit, run after run: the PC's time is the
// program's clock.
#include <gtest/gtest.h>

#include <string>

#include "support/capture_run.h"

namespace pc_test {
namespace {

// Runs the capture program twice with the same data, keys and frame list, each run writing to
// folders of its own. The first pass keeps the trace, the sound, two frames and the summary in an
// array that outlives the loop, and the second pass compares its own five outputs with them.
TEST(EmulatedShows, TwoRunsAreTheSameBitForBit) {
  const std::string data = std::string(DRIVERS_DIR) + "/sbpro_dma/data";
  std::string first[5];
  for (int run = 0; run < 2; ++run) {
    const std::string out = vorn_test::FreshDirectory("repeat-" + std::to_string(run));
    const vorn_test::CaptureRun capture = vorn_test::RunCapture(
        "repeat-" + std::to_string(run) + "-out",
        {"--dir", data, "--keys", "2 1 1 4 @3s Space", "--trace", out + "/trace.jsonl", "--wav",
         out + "/sound.wav", "--frames", "150,250"});
    ASSERT_EQ(capture.process.exit_code, 0) << capture.process.err;
    const std::string files[5] = {vorn_test::ReadFile(out + "/trace.jsonl"),
                                  vorn_test::ReadFile(out + "/sound.wav"),
                                  vorn_test::ReadFile(capture.out_dir + "/frames/000150.png"),
                                  vorn_test::ReadFile(capture.out_dir + "/frames/000250.png"),
                                  vorn_test::ReadFile(capture.out_dir + "/summary.json")};
    for (int i = 0; i < 5; ++i) {
      // Two missing outputs would compare equal, so an output must have content before it counts.
      ASSERT_FALSE(files[i].empty()) << i;
      if (run == 0) {
        first[i] = files[i];
      } else {
        // Comparing inside EXPECT_TRUE keeps whole binary files out of the failure message.
        EXPECT_TRUE(files[i] == first[i]) << "output " << i << " differs";
      }
    }
  }
}

}  // namespace
}  // namespace pc_test
