// SPDX-License-Identifier: GPL-2.0-or-later
// The program run headless from start to end, checked by what a person would see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/artwork.h"
#include "support/capture_run.h"

namespace {

using namespace vorn_test;

// Each test starts the real program in its own process with scripted keys, then judges it from
// outside: exit code, standard error, trace events, saved frames and the final text screen. The
// picture test also builds an artwork block, hands it over as a file and works out every expected
// pixel from the same bytes, so builder and expectation must agree on layout and palette. Each run
// gets its own directory name, which keeps outputs apart. The constant here is the block's row
// stride: pixel (237, 136) sits at 136 * 320 + 237 = 43757.
constexpr int kW = 320;

// A block with known pixels: the panel and the tag piece in ordinary colours, a meter pixel,
// and pixels outside every region the show reads, which must never appear.
std::vector<std::uint8_t> KnownArtwork() {
  std::vector<std::uint8_t> block(picture::kArtworkBlockSize, 0);
  for (int y = 0; y <= 156; ++y) {
    // Values run from 1 to 150, so no panel pixel is 0 or falls in the 160 to 224 range that is
    // expected black.
    for (int x = 0; x <= 253; ++x)
      block[static_cast<std::size_t>(y * kW + x)] =
          static_cast<std::uint8_t>(1 + (x + 3 * y) % 150);
  }
  for (int y = 111; y <= 129; ++y) {
    for (int x = 261; x <= 281; ++x)
      block[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>(40 + x % 17);
  }
  block[136 * kW + 237] = 165;  // a meter step
  block[124 * kW + 266] = 170;  // a tag letter
  // Entry 9 of the palette below is (9, 28, 1), unlike the all-zero entry 0, so a stray copy of
  // one of these pixels would differ from the expected background.
  block[50 * kW + 300] = 9;     // never read
  block[113 * kW + 260] = 9;    // just left of the tag piece, never shown
  block[195 * kW + 10] = 9;     // below the glyph rows
  // Starts at 1 so that entry 0, the expected background, keeps its zero bytes. The modulo keeps
  // components within the 0 to 63 range of a VGA palette; entry 165 becomes (37, 48, 5).
  for (int i = 1; i < 256; ++i) {
    std::uint8_t* e = &block[picture::kArtPaletteOffset + static_cast<std::size_t>(3 * i)];
    e[0] = static_cast<std::uint8_t>(i % 64);
    e[1] = static_cast<std::uint8_t>((i * 3 + 1) % 64);
    e[2] = static_cast<std::uint8_t>((i * 7 + 2) % 64);
  }
  for (std::size_t i = 0; i < picture::kScrollTextSize; ++i)
    block[picture::kScrollTextOffset + i] = ' ';
  return block;
}

std::uint32_t Shown(const std::vector<std::uint8_t>& block, std::uint8_t index) {
  if (index >= 160 && index <= 224) return 0;  // the meter's entries are black
  const std::uint8_t* e = &block[picture::kArtPaletteOffset + 3u * index];
  return ShownRgb(e[0], e[1], e[2]);
}

TEST(FirstRun, ThePictureShowsThePanelAndTagPieceInTheArtworkPalette) {
  const auto block = KnownArtwork();
  const std::string artwork = FreshDirectory("first-run-artwork") + "/block.bin";
  WriteFile(artwork, block);
  // Frame 120 has to be captured while the picture is still up, so the Space that ends the show
  // comes late.
  const auto run = RunCapture(
      "first-run-picture",
      {"--artwork", artwork, "--keys", std::string(kSetupKeys) + "@4s Space", "--frames", "120"});
  ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
  const auto frame = ReadFrame(run.out_dir, 120);
  // The frame is dereferenced from here on, so a missing one must stop the test.
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width, 320);
  ASSERT_EQ(frame->height, 200);
  int mismatches = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      std::uint8_t index = 0;
      // The panel is expected 20 right and 10 down from its place in the block: columns 0 to 253
      // land on 20 to 273, rows 0 to 156 on 10 to 166.
      if (x >= 20 && x <= 273 && y >= 10 && y <= 166) {
        index = block[static_cast<std::size_t>((y - 10) * kW + (x - 20))];
      } else if (x >= 279 && x <= 299 && y >= 147 && y <= 165) {
        index = block[static_cast<std::size_t>((y - 36) * kW + (x - 18))];
      }
      // The short circuit counts only wrong pixels. The first nine are reported one by one, and
      // the total is checked after the loop.
      if (frame->At(x, y) != Shown(block, index) && ++mismatches < 10) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << std::hex << frame->At(x, y)
                      << " for index " << std::dec << int(index);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The meter step and the tag letter are black although the artwork palette has them lit.
  EXPECT_EQ(frame->At(257, 146), 0u);
  EXPECT_EQ(frame->At(284, 160), 0u);
}

TEST(FirstRun, RunsTextGraphicsTextAndExitsWithZero) {
  const std::string trace = FreshDirectory("first-run-modes") + "/trace.jsonl";
  const auto run = RunCapture("first-run-modes",
                              {"--keys", std::string(kSetupKeys) + "@3s Space", "--trace", trace});
  ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
  std::vector<long> modes;
  // Stays -1 when the trace has no exit event, which then fails the check for 0.
  long last_exit = -1;
  for (const auto& ev : ReadTrace(trace)) {
    if (ev.at("ev").text == "mode") modes.push_back(ev.at("mode").Int());
    if (ev.at("ev").text == "exit") last_exit = ev.at("code").Int();
  }
  // Mode 3 is 80x25 colour text and 19 (0x13) is 320x200 graphics in 256 colours.
  EXPECT_EQ(modes, (std::vector<long>{3, 19, 3}));
  EXPECT_EQ(last_exit, 0);
  const auto summary = ReadSummary(run.out_dir);
  EXPECT_EQ(summary.at("exit_code").Int(), 0);
  EXPECT_EQ(summary.at("ended").text, "exit");
  EXPECT_GT(summary.at("virtual_seconds").number, 3.0);
  EXPECT_TRUE(FileExists(run.out_dir + "/screens/final.txt"));
  EXPECT_EQ(ScreenLines(run.out_dir, "final").size(), 25u);
}

TEST(FirstRun, CtrlBreakDuringThePictureEndsWith255AfterTheReturnToText) {
  const std::string trace = FreshDirectory("first-run-break") + "/trace.jsonl";
  const auto run = RunCapture(
      "first-run-break", {"--keys", std::string(kSetupKeys) + "@2s Ctrl+Break", "--trace", trace});
  EXPECT_EQ(run.process.exit_code, 255) << run.process.err;
  bool text_mode_again = false;
  bool mark_after_it = false;
  int graphics = 0;
  for (const auto& ev : ReadTrace(trace)) {
    if (ev.at("ev").text == "mode") {
      if (ev.at("mode").Int() == 19) ++graphics;
      // The mode 3 set at startup doesn't count, because no graphics mode has been seen by then.
      if (ev.at("mode").Int() == 3 && graphics > 0) text_mode_again = true;
    }
    // Copies the flag as it stands at this event, so a mark printed before the return to text
    // leaves it false.
    if (ev.at("ev").text == "text" && ev.at("s").text == "^C\n") mark_after_it = text_mode_again;
  }
  EXPECT_TRUE(mark_after_it);
  bool seen = false;
  for (const auto& line : ScreenLines(run.out_dir, "final"))
    seen |= line.find("^C") != std::string::npos;
  EXPECT_TRUE(seen);
}

TEST(FirstRun, TheSameKeysGiveTheSameRunBitForBit) {
  std::string traces[2];
  std::string frames[2];
  for (int i = 0; i < 2; ++i) {
    const std::string dir = "first-run-repeat-" + std::to_string(i);
    // Holds the trace's path until the run is over, then its contents.
    traces[i] = FreshDirectory(dir + "-trace") + "/trace.jsonl";
    const auto run = RunCapture(dir, {"--keys", std::string(kSetupKeys) + "@2s Space", "--trace",
                                      traces[i], "--frames", "60,100"});
    ASSERT_EQ(run.process.exit_code, 0);
    frames[i] = ReadFile(run.out_dir + "/frames/000100.png");
    traces[i] = ReadFile(traces[i]);
  }
  // Two empty traces would compare equal and prove nothing.
  EXPECT_FALSE(traces[0].empty());
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_EQ(frames[0], frames[1]);
}

TEST(CaptureCommandLine, BadInputIsRefusedBeforeTheProgramStarts) {
  const std::string dir = FreshDirectory("capture-refusals");
  // This one-byte file serves two cases: a parent that can't contain an output folder, and artwork
  // of the wrong size.
  WriteFile(dir + "/plain-file", {1});
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--keys", "1 Spcae"}, "'Spcae'"},
      {{"--keys", "@3q Space"}, "'@3q'"},
      {{"--out", dir + "/plain-file/sub"}, "cannot write"},
      {{"--frames", "9-3", "--out", dir + "/o"}, "'9-3'"},
      {{"--max-seconds", "soon"}, "'soon'"},
      {{"--dir", dir + "/missing"}, "not a folder"},
      {{"--artwork", dir + "/plain-file"}, "65024"},
      {{"--bogus", "1"}, "'--bogus'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {VORN_CAPTURE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto result = RunProcess(argv);
    // The failure message prints the first two arguments, so each case needs at least two.
    EXPECT_EQ(result.exit_code, vorn_test::kRefused) << c.args[0] << " " << c.args[1];
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(CaptureCommandLine, RunsEndByTimeOrByRunningOutOfKeys) {
  const auto timed =
      RunCapture("capture-max-seconds", {"--keys", kSetupKeys, "--max-seconds", "2.5"});
  EXPECT_EQ(timed.process.exit_code, 124);
  EXPECT_EQ(ReadSummary(timed.out_dir).at("ended").text, "max-seconds");
  // The time is virtual, not wall-clock, so the run must stop on the limit itself; the tolerance
  // covers only rounding.
  EXPECT_NEAR(ReadSummary(timed.out_dir).at("virtual_seconds").number, 2.5, 1e-9);
}

}  // namespace
