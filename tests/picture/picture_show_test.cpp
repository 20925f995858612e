// SPDX-License-Identifier: GPL-2.0-or-later
// The picture show run headless from start to end with artwork blocks of known pixels, checked
// on the frames a person would see and on the palette writes of the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "picture/character_table.h"
#include "picture/palette_fades.h"
#include "picture/vu_meter.h"
#include "show_trace.h"
#include "support/capture_run.h"

namespace picture_test {
namespace {

using vorn_test::Image;
using vorn_test::ReadFrame;
using vorn_test::RunCapture;

constexpr int kW = 320;
constexpr int kBandTop = 175;
constexpr int kGlyphsPerCycle = 253;  // bytes 1..253 of the scroll text

// The shown text (bytes 1..253): a glyph in each cell kind, bytes without a glyph after "a" and
// "B", the comma, and then letters to the end. '9' is kept out of it: bytes 0, 254 and 255 hold
// it in the main run, so any of them shown would stand out.
std::string ScrollText(char outside) {
  const std::string opening = "Aar, B\r\n<>$@#[]do.!-+012345678 ";
  const std::string filler = "CDEFGHIJKLMNOPQRSTUVWXYZ ";
  std::string shown = opening;
  while (shown.size() < kGlyphsPerCycle) shown += filler;
  shown.resize(kGlyphsPerCycle);
  return std::string(1, outside) + shown + std::string(2, outside);
}

struct Cell {
  int x = 256;  // before the first glyph: the blank cell
  int y = 95;
};

// The cell of every glyph that scrolls in, from the first on.
std::vector<Cell> GlyphCells(const std::vector<std::uint8_t>& block, int glyphs) {
  std::array<std::optional<Cell>, 256> table{};
  for (const auto& c : picture::kCharacterTable) {
    table[static_cast<std::uint8_t>(c.character)] = Cell{c.x, c.y};
  }
  std::vector<Cell> cells;
  Cell current;
  for (int g = 0; g < glyphs; ++g) {
    const std::uint8_t byte = block[picture::kScrollTextOffset + 1 + g % kGlyphsPerCycle];
    if (table[byte]) current = *table[byte];
    cells.push_back(current);
  }
  return cells;
}

std::uint32_t Shown(const std::vector<std::uint8_t>& block, int index) {
  if (index >= 160 && index <= 224) return 0;
  const std::uint8_t* e = &block[picture::kArtPaletteOffset + 3u * static_cast<unsigned>(index)];
  return vorn_test::ShownRgb(e[0], e[1], e[2]);
}

int PictureAt(const std::vector<std::uint8_t>& block, int x, int y) {
  return block[static_cast<std::size_t>(y * kW + x)];
}

// The band's index at screen column x (20..295) and band row r once `frames` frames have been
// presented: stream column s of the text (glyph s / 16, its column s % 16) stands at
// x = 274 - 2 x frames + s.
int ExpectedBandIndex(const std::vector<std::uint8_t>& block, const std::vector<Cell>& cells,
                      long frames, int x, int r) {
  if (x > 273) return 0;
  const long s = x - 274 + 2 * frames;
  if (s < 0 || s >= 2 * frames) return 0;
  const Cell& cell = cells.at(static_cast<std::size_t>(s / 16));
  return PictureAt(block, cell.x + static_cast<int>(s % 16), cell.y + r);
}

// Differences between a frame's band rows and the band expected after `frames` presents.
int CountBandMismatches(const Image& image, const std::vector<std::uint8_t>& block,
                        const std::vector<Cell>& cells, long frames, long retrace) {
  int mismatches = 0;
  for (int r = 0; r < 16; ++r) {
    for (int x = 0; x < kW; ++x) {
      const int index = (x < 20 || x > 295) ? 0 : ExpectedBandIndex(block, cells, frames, x, r);
      const std::uint32_t got = image.At(x, kBandTop + r);
      if (got != Shown(block, index) && ++mismatches <= 5) {
        ADD_FAILURE() << "frame " << retrace << " (" << frames << " presents): band (" << x
                      << ", row " << r << ") shows index " << IndexOfShown(block, got)
                      << ", expected " << index;
      }
    }
  }
  return mismatches;
}

std::string FrameList(const std::vector<std::pair<long, long>>& ranges) {
  std::string list;
  for (const auto& [a, b] : ranges) {
    if (!list.empty()) list += ',';
    list += std::to_string(a) + "-" + std::to_string(b);
  }
  return list;
}

// Each test first runs the show once to find when its parts fall (the setup dialogue and the
// fade-in come first), then places its keys and frames by that. Every test names its own
// folders, so that tests may run side by side.
class PictureShow : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = std::string("picture-show-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    block_ = TestArtwork(ScrollText('9'));
    artwork_ = WriteArtwork(name_ + "-artwork", block_);
    const std::string trace = vorn_test::FreshDirectory(name_ + "-probe-trace") + "/t.jsonl";
    const auto probe = RunCapture(name_ + "-probe", {"--artwork", artwork_, "--keys",
                                                     KeysEndingAtFrame(600), "--trace", trace});
    ASSERT_EQ(probe.process.exit_code, 0) << probe.process.err;
    const ShowTrace show = ReadShowTrace(trace);
    ASSERT_TRUE(show.ok) << show.problem;
    ASSERT_FALSE(show.frames.empty());
    first_present_ = show.frames.front().retrace;
    fade_in_first_ = show.fade_in.front().retrace;
  }

  // A run of the show with this test's artwork, its folders named after the test and `part`.
  vorn_test::CaptureRun Run(const std::string& part, std::vector<std::string> args,
                            std::string* trace = nullptr) {
    if (trace) {
      *trace = vorn_test::FreshDirectory(name_ + "-" + part + "-trace") + "/t.jsonl";
      args.push_back("--trace");
      args.push_back(*trace);
    }
    return RunCapture(name_ + "-" + part, args);
  }

  std::string name_;
  std::vector<std::uint8_t> block_;
  std::string artwork_;
  long first_present_ = 0;  // the frame that shows the band's first present
  long fade_in_first_ = 0;  // the frame that shows the fade-in's first level
};

// The long run: past the wrap of the text, ended by a key in the middle of a glyph.
constexpr long kGlyphsShown = 259;     // 253 and the first six again
constexpr long kKeyIntoLastGlyph = 3;  // frames into the last glyph when the key comes

TEST_F(PictureShow, TheBandScrollsTwoPixelsAFrameThroughTheWrapOfTheText) {
  const long p = first_present_;
  const long key_frame = p + 8 * (kGlyphsShown - 1) + kKeyIntoLastGlyph;
  const std::vector<std::pair<long, long>> windows = {{p - 1, p + 40}, {p + 8 * 249, p + 8 * 256}};
  const std::string frames = FrameList(windows);
  std::string trace;
  const auto run = Run(
      "band", {"--artwork", artwork_, "--keys", KeysEndingAtFrame(key_frame), "--frames", frames},
      &trace);
  ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
  const ShowTrace show = ReadShowTrace(trace);
  ASSERT_TRUE(show.ok) << show.problem;

  // One present at every retrace, a whole number of glyphs, ending with the glyph the key came in.
  ASSERT_EQ(show.frames.size(), static_cast<std::size_t>(8 * kGlyphsShown));
  for (std::size_t i = 0; i < show.frames.size(); ++i) {
    ASSERT_EQ(show.frames[i].retrace, p + static_cast<long>(i)) << "scroll frame " << i;
  }

  const auto cells = GlyphCells(block_, static_cast<int>(kGlyphsShown));
  for (const auto& [first, last] : windows) {
    std::optional<Image> previous;
    for (long n = first; n <= last; ++n) {
      const auto image = ReadFrame(run.out_dir, n);
      ASSERT_TRUE(image) << "frame " << n;
      const long presents = std::max(0L, n - p + 1);
      ASSERT_EQ(CountBandMismatches(*image, block_, cells, presents, n), 0);
      // Each frame is the one before moved left by two, a new strip at 272..273.
      if (previous && presents > 0) {
        for (int r = 0; r < 16; ++r) {
          for (int x = 20; x <= 271; ++x) {
            ASSERT_EQ(image->At(x, kBandTop + r), previous->At(x + 2, kBandTop + r))
                << "frame " << n << " x " << x;
          }
        }
      }
      previous = image;
    }
  }

  // The first glyph ("A") fills x 258..273 after its eighth frame, nothing left of it.
  const auto eighth = ReadFrame(run.out_dir, p + 7);
  ASSERT_TRUE(eighth);
  for (int r = 0; r < 16; ++r) {
    for (int x = 20; x <= 295; ++x) {
      const int index = (x >= 258 && x <= 273) ? PictureAt(block_, x - 258, 157 + r) : 0;
      EXPECT_EQ(eighth->At(x, kBandTop + r), Shown(block_, index)) << "x " << x << " row " << r;
    }
  }
  // "r" has no glyph: the "a" before it comes twice. The comma is cut from rows 96..111.
  const auto after_comma = ReadFrame(run.out_dir, p + 8 * 4 - 1);
  ASSERT_TRUE(after_comma);
  for (int r = 0; r < 16; ++r) {
    for (int j = 0; j < 16; ++j) {
      EXPECT_EQ(after_comma->At(258 + j, kBandTop + r),
                Shown(block_, PictureAt(block_, 272 + j, 96 + r)));
      EXPECT_EQ(after_comma->At(242 + j, kBandTop + r),
                Shown(block_, PictureAt(block_, 256 + j, 63 + r)));
      EXPECT_EQ(after_comma->At(226 + j, kBandTop + r),
                Shown(block_, PictureAt(block_, 256 + j, 63 + r)));
    }
  }

  // Bytes 0, 254 and 255 of the scroll text change nothing on screen.
  std::vector<std::uint8_t> changed = block_;
  changed[picture::kScrollTextOffset + 0] = 'Z';
  changed[picture::kScrollTextOffset + 254] = ',';
  changed[picture::kScrollTextOffset + 255] = 'a';
  const auto rerun =
      Run("outside-text", {"--artwork", WriteArtwork(name_ + "-changed", changed), "--keys",
                           KeysEndingAtFrame(key_frame), "--frames", frames});
  ASSERT_EQ(rerun.process.exit_code, 0) << rerun.process.err;
  for (const auto& [first, last] : windows) {
    for (long n = first; n <= last; ++n) {
      const auto a = ReadFrame(run.out_dir, n);
      const auto b = ReadFrame(rerun.out_dir, n);
      ASSERT_TRUE(a && b) << "frame " << n;
      ASSERT_EQ(a->rgb, b->rgb) << "frame " << n;
    }
  }
}

TEST_F(PictureShow, EveryFrameBlacksTheMeterThenLightsItFromTheLevelsItRead) {
  std::string trace;
  const auto run = Run("meter", {"--keys", KeysEndingAtFrame(first_present_ + 8 * 40)}, &trace);
  ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
  const ShowTrace show = ReadShowTrace(trace);
  ASSERT_TRUE(show.ok) << show.problem;
  ASSERT_FALSE(show.frames.empty());
  for (std::size_t i = 0; i < show.frames.size(); ++i) {
    const ScrollFrame& frame = show.frames[i];
    SCOPED_TRACE(::testing::Message() << "scroll frame " << i);
    // The black-out is complete (the parse found 160..224 black, in order) and came first.
    ASSERT_EQ(frame.black_out.size(), 65u);
    picture::ChannelLevels levels{};
    if (frame.levels.empty()) {
      EXPECT_TRUE(frame.lit.empty()) << "the meter lit entries without reading a level";
      continue;
    }
    ASSERT_EQ(frame.levels.size(), 4u);
    std::copy(frame.levels.begin(), frame.levels.end(), levels.begin());
    const auto heights = picture::BarHeightsFor(levels);
    std::vector<int> want;
    for (int k = 0; k < 8; ++k) {
      for (int j = 0; j < heights[static_cast<std::size_t>(k)]; ++j)
        want.push_back((160 + 8 * k + j) % 256);
    }
    std::vector<int> got;
    for (const DacWrite& w : frame.lit) {
      got.push_back(w.index);
      EXPECT_EQ(w.value, (platform::DacEntry{0, 63, 0}));
      EXPECT_EQ(w.retrace, frame.retrace);
    }
    EXPECT_EQ(got, want);
  }
}

// A key that comes during the fade-in ends the show after one whole glyph. The fades are checked
// on the trace and on the frames of the same run.
TEST_F(PictureShow, AKeyDuringTheFadeInEndsTheShowAfterOneGlyphAndBothFadesAreSeen) {
  const long key_frame = fade_in_first_ + 4 * picture::kFadeHoldRetraces + 1;
  const std::string frames = std::to_string(fade_in_first_ - 1) + "-" +
                             std::to_string(first_present_ + 8 + 12 * picture::kFadeHoldRetraces);
  std::string trace;
  const auto run = Run(
      "early", {"--artwork", artwork_, "--keys", KeysEndingAtFrame(key_frame), "--frames", frames},
      &trace);
  ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
  const ShowTrace show = ReadShowTrace(trace);
  ASSERT_TRUE(show.ok) << show.problem;
  EXPECT_EQ(show.frames.size(), 8u);

  // The palette the fade-in works to: the artwork's, with the meter's entries black.
  Palette art{};
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* e = &block_[picture::kArtPaletteOffset + 3u * static_cast<unsigned>(i)];
    art[static_cast<std::size_t>(i)] =
        (i >= 160 && i <= 224) ? platform::DacEntry{} : platform::DacEntry{e[0], e[1], e[2]};
  }
  EXPECT_EQ(show.loaded, art);

  auto level_of = [](const Palette& saved, int level) {
    Palette p{};
    for (std::size_t i = 0; i < 256; ++i) {
      p[i] = platform::DacEntry{picture::FadeComponent(saved[i].red, level),
                                picture::FadeComponent(saved[i].green, level),
                                picture::FadeComponent(saved[i].blue, level)};
    }
    return p;
  };
  struct Fade {
    const char* what;
    const std::vector<FadeLevel>* levels;
    const Palette* saved;
    int first_level;
    int step;
  };
  const Fade fades[] = {{"fade-in", &show.fade_in, &show.loaded, 1, 1},
                        {"fade-out", &show.fade_out, &show.before_fade_out, 10, -1}};
  for (const Fade& fade : fades) {
    for (std::size_t l = 0; l < fade.levels->size(); ++l) {
      const int level = fade.first_level + fade.step * static_cast<int>(l);
      SCOPED_TRACE(::testing::Message() << fade.what << " level " << level);
      const FadeLevel& written = (*fade.levels)[l];
      const Palette want = level_of(*fade.saved, level);
      for (int i = 0; i < 256; ++i) {
        const DacWrite& w = written.writes[static_cast<std::size_t>(i)];
        ASSERT_EQ(w.index, i);
        ASSERT_EQ(w.value, want[static_cast<std::size_t>(i)]) << "entry " << i;
        ASSERT_EQ(w.retrace, written.retrace);
      }
      if (l > 0) {
        EXPECT_EQ(written.retrace - (*fade.levels)[l - 1].retrace, picture::kFadeHoldRetraces);
      }
      // What a person sees: the logo panel in this level's colours for the frames it is held.
      for (long n = written.retrace; n < written.retrace + picture::kFadeHoldRetraces; ++n) {
        const auto image = ReadFrame(run.out_dir, n);
        ASSERT_TRUE(image) << "frame " << n;
        for (int y = 0; y <= 156; y += 7) {
          for (int x = 0; x <= 253; x += 5) {
            const auto& e = want[static_cast<std::size_t>(PictureAt(block_, x, y))];
            ASSERT_EQ(image->At(x + 20, y + 10), vorn_test::ShownRgb(e.red, e.green, e.blue))
                << "frame " << n << " panel (" << x << ", " << y << ")";
          }
        }
      }
    }
  }
  // The fade-in ends on the saved palette, the fade-out on black.
  EXPECT_EQ(level_of(show.loaded, 10), show.loaded);
  EXPECT_EQ(show.fade_out.back().writes.back().value, platform::DacEntry{});
}

}  // namespace
}  // namespace picture_test
