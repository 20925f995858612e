// SPDX-License-Identifier: GPL-2.0-or-later
// The picture show's rules, run in-process on the imitation PC: the fades, the meter's heights
// and lighting, the glyph table, the frame count, the retrace wait and the word copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "picture/palette_fades.h"
#include "picture/scroller.h"
#include "picture/vu_meter.h"
#include "picture_fixture.h"

namespace picture_test {
namespace {

using platform::DacEntry;
using platform::DacState;

// ---------------------------------------------------------------------------------------------
// Palette save and fades

void LoadPalette(const std::array<DacEntry, 256>& palette) {
  // These writes reach the DAC directly, outside Record, so they set the scene without being
  // counted as part of a fade.
  for (int i = 0; i < 256; ++i) {
    const DacEntry& e = palette[static_cast<std::size_t>(i)];
    platform::WriteDac(static_cast<std::uint8_t>(i), e.red, e.green, e.blue);
  }
}

// Splits a fade's writes into levels of 256, checking that each level writes every entry once,
// in ascending order, at one instant.
std::vector<std::vector<Write>> Levels(const std::vector<Write>& writes) {
  // This check doesn't stop the test, so the loop below takes whole groups of 256 only and never
  // reads past the end when some writes are left over.
  EXPECT_EQ(writes.size() % 256, 0u);
  std::vector<std::vector<Write>> levels;
  for (std::size_t at = 0; at + 256 <= writes.size(); at += 256) {
    levels.emplace_back(writes.begin() + static_cast<std::ptrdiff_t>(at),
                        writes.begin() + static_cast<std::ptrdiff_t>(at + 256));
    for (int i = 0; i < 256; ++i) {
      const Write& w = levels.back()[static_cast<std::size_t>(i)];
      EXPECT_EQ(w.index, i) << "level " << levels.size();
      // Equal times within a level mean that the clock did not move between its first and last
      // entry, so no retrace can fall inside a half-written palette.
      EXPECT_EQ(w.at, levels.back().front().at) << "level " << levels.size();
    }
  }
  return levels;
}

struct FadeCase {
  std::uint8_t component;
  std::array<int, 10> fade_in;  // levels 1..10
};

// The expected values are component x level / 10 with halves rounded up: 63 at level 5 is 31.5 and
// shows 32, 5 at level 3 is 1.5 and shows 2, and 1 stays dark up to level 4 (0.4) and lights at
// level 5 (0.5).
TEST_F(PictureMachine, FadesShowEachComponentRoundedAtEveryLevel) {
  const FadeCase cases[] = {
      {63, {6, 13, 19, 25, 32, 38, 44, 50, 57, 63}},
      {1, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
      {5, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // Each case's component in a channel of its own entry, the others 0.
  std::array<DacEntry, 256> palette{};
  // Red, green and blue get separate entries (10 to 13, 20 to 23, 30 to 33), so a component that
  // leaked into another channel would show as a nonzero value there.
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    palette[10 + c] = DacEntry{cases[c].component, 0, 0};
    palette[20 + c] = DacEntry{0, cases[c].component, 0};
    palette[30 + c] = DacEntry{0, 0, cases[c].component};
  }
  LoadPalette(palette);
  picture::SavePalette();
  // The DAC goes black after the save, so FadeIn can only get its colours from the saved palette.
  LoadPalette({});

  const auto fade_in = Levels(Record([] { picture::FadeIn(); }));
  ASSERT_EQ(fade_in.size(), 10u);
  // FadeOut runs after FadeIn has brought the full palette back to the DAC. It has one level more,
  // because it goes from 10 down to 0 while the fade-in starts at 1.
  const auto fade_out = Levels(Record([] { picture::FadeOut(); }));
  ASSERT_EQ(fade_out.size(), 11u);
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(::testing::Message() << "component " << int(cases[c].component));
    for (int l = 1; l <= 10; ++l) {
      const int want = cases[c].fade_in[static_cast<std::size_t>(l - 1)];
      const auto& in = fade_in[static_cast<std::size_t>(l - 1)];
      // The fade-out runs backwards: level 10 is at index 0 and level 1 at index 9. Index 10,
      // which is level 0, is left for the check after this loop.
      const auto& out = fade_out[static_cast<std::size_t>(10 - l)];
      EXPECT_EQ(in[10 + c].value, (DacEntry{std::uint8_t(want), 0, 0})) << "fade-in level " << l;
      EXPECT_EQ(in[20 + c].value, (DacEntry{0, std::uint8_t(want), 0})) << "fade-in level " << l;
      EXPECT_EQ(in[30 + c].value, (DacEntry{0, 0, std::uint8_t(want)})) << "fade-in level " << l;
      EXPECT_EQ(out[10 + c].value, in[10 + c].value) << "fade-out level " << l;
      EXPECT_EQ(out[30 + c].value, in[30 + c].value) << "fade-out level " << l;
    }
    EXPECT_EQ(fade_out.back()[20 + c].value, DacEntry{}) << "fade-out level 0";
  }
}

TEST_F(PictureMachine, FadesRoundHalvesUpForEveryComponentAndLevel) {
  // Every 6-bit value against round(c x L / 10) worked out in floating point.
  for (int c = 0; c < 64; ++c) {
    for (int l = 0; l <= 10; ++l) {
      // Floating point is exact where it matters: a product ending in 5 divides to a number ending
      // in .5, which a double holds exactly, so adding 0.5 and taking the floor rounds it up. For
      // c = 5 and l = 1 that is 0.5 + 0.5, giving 1.
      const int want = static_cast<int>(std::floor(c * l / 10.0 + 0.5));
      EXPECT_EQ(picture::FadeComponent(static_cast<std::uint8_t>(c), l), want)
          << "component " << c << " level " << l;
    }
  }
}

TEST_F(PictureMachine, FadeInEndsOnTheSavedPaletteAndFadeOutOnBlackEachLevelHeldForRetraces) {
  std::array<DacEntry, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    // The remainder keeps each component within the DAC's 6 bits. The three channels step by 1, 5
    // and 11 from different starts (entry 0 is 0, 3, 7), so swapped channels or shifted entries
    // would not match.
    palette[static_cast<std::size_t>(i)] =
        DacEntry{static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>((i * 5 + 3) % 64),
                 static_cast<std::uint8_t>((i * 11 + 7) % 64)};
  }
  // Lit meter entries fade out with the rest.
  for (int i = 160; i < 168; ++i) palette[static_cast<std::size_t>(i)] = DacEntry{0, 63, 0};
  LoadPalette(palette);
  picture::SavePalette();
  for (int i = 0; i < 256; ++i) {
    // The saved palette is flat, three bytes an entry in the order red, green, blue; entry 163
    // starts at byte 489.
    const auto* saved = &picture::SavedPalette()[static_cast<std::size_t>(3 * i)];
    ASSERT_EQ((DacEntry{saved[0], saved[1], saved[2]}), palette[static_cast<std::size_t>(i)]);
  }
  LoadPalette({});

  const auto fade_in = Levels(Record([] { picture::FadeIn(); }));
  // This must be checked before FadeOut runs, since the DAC holds only the latest state.
  EXPECT_EQ(DacState(), palette);
  const auto fade_out = Levels(Record([] { picture::FadeOut(); }));
  EXPECT_EQ(DacState(), (std::array<DacEntry, 256>{}));

  // The first fade-out level writes what the DAC already holds.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(fade_out.front()[static_cast<std::size_t>(i)].value,
              palette[static_cast<std::size_t>(i)]);
  }
  // The meter's green dims like any other colour.
  std::vector<int> meter_green;
  // Entry 163 is one of the meter entries set to green 63 above. Its second level is 63 x 9 / 10 =
  // 56.7, shown as 57.
  for (const auto& level : fade_out) meter_green.push_back(level[163].value.green);
  EXPECT_EQ(meter_green, (std::vector<int>{63, 57, 50, 44, 38, 32, 25, 19, 13, 6, 0}));

  // Every level is written as a retrace begins, and held for kFadeHoldRetraces of them.
  for (const auto* fade : {&fade_in, &fade_out}) {
    for (std::size_t l = 0; l < fade->size(); ++l) {
      const Write& first = (*fade)[l].front();
      // The trace's frame number is one more than the number of the retrace the write falls in: a
      // write marked frame 5 must happen exactly at RetraceStart(4).
      EXPECT_EQ(first.at, platform::RetraceStart(first.retrace - 1)) << "level " << l;
      if (l > 0) {
        // The spacing is measured from level to level, so it says nothing of how long the last
        // level is held.
        EXPECT_EQ(first.retrace - (*fade)[l - 1].front().retrace, picture::kFadeHoldRetraces);
      }
    }
  }
  // About 0.6 s for the fade-in.
  const double fade_in_seconds =
      platform::ToSeconds(fade_in.back().front().at - fade_in.front().front().at) +
      picture::kFadeHoldRetraces / 70.0863;
  // Ten levels have only nine gaps between them, which is why the last level's hold was added by
  // hand at the rate of 70.0863 retraces a second.
  EXPECT_NEAR(fade_in_seconds, 0.6, 0.05);
}

// ---------------------------------------------------------------------------------------------
// Meter: heights from levels

struct HeightCase {
  picture::ChannelLevels levels;
  picture::BarHeights heights;
};

// Bars 1 to 3 are their channel's level / 8 and bar 4 is its level / 6, rounded with halves up and
// cut to 8 bits. Bars 5 to 8 are the rounded means of bars 1 and 2, 2 and 3, 3 and 4, and 4 and 1,
// taken after the cut. Level 65535 on channel 4 gives 10922.5, so 10923, which keeps 171; bar 7 is
// then the mean of 0 and 171, 85.5, shown as 86.
TEST(MeterHeights, FollowTheChannelLevelsWithRoundingAndEightBitHeights) {
  const HeightCase cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{3, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{4, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 1}},  // 0.5 up; the means 0.5 up too
      {{60, 0, 0, 0}, {8, 0, 0, 0, 4, 0, 0, 4}},
      {{64, 0, 0, 0}, {8, 0, 0, 0, 4, 0, 0, 4}},
      {{0, 0, 0, 3}, {0, 0, 0, 1, 0, 0, 1, 1}},
      {{0, 0, 0, 45}, {0, 0, 0, 8, 0, 0, 4, 4}},
      {{0, 0, 0, 64}, {0, 0, 0, 11, 0, 0, 6, 6}},
      {{64, 64, 64, 64}, {8, 8, 8, 11, 8, 8, 10, 10}},
      {{2043, 0, 0, 0}, {255, 0, 0, 0, 128, 0, 0, 128}},
      {{2044, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},  // 256 kept in 8 bits
      // 8192 and 10923 kept in 8 bits; the sums need more than 16 bits.
      {{65535, 65535, 65535, 65535}, {0, 0, 0, 171, 0, 0, 86, 86}},
      {{0, 2043, 2043, 1532}, {0, 255, 255, 255, 128, 255, 255, 128}},
      {{0, 0, 0, 65532}, {0, 0, 0, 170, 0, 0, 85, 85}},
  };
  for (const HeightCase& c : cases) {
    EXPECT_EQ(picture::BarHeightsFor(c.levels), c.heights)
        << "levels " << c.levels[0] << ", " << c.levels[1] << ", " << c.levels[2] << ", "
        << c.levels[3];
  }
}

// ---------------------------------------------------------------------------------------------
// Meter: lighting, checked on the DAC

struct LightCase {
  const char* what;
  picture::BarHeights heights;
  std::vector<int> lit;  // the entries lit, ascending
};

std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

// Sorted and without duplicates, the result has the same form as the lit list, which the test
// collects by walking the entries upwards once.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  return a;
}

// A bar taller than 8 runs on into the next bar's entries, and entry numbers wrap at 256. Bar 8
// starts at 216, so its 255th step is 216 + 254 = 470, which is entry 214; only entry 215 stays
// unlit.
TEST_F(PictureMachine, MeterLightsItsStepsAndSpillsAboveTallBars) {
  // Bar k's step j is entry 160 + 8(k-1) + j; the tag lettering is drawn in 170..174.
  const LightCase cases[] = {
      {"all dark", {0, 0, 0, 0, 0, 0, 0, 0}, {}},
      {"bar 1 at 1", {1, 0, 0, 0, 0, 0, 0, 0}, {160}},
      {"bar 1 at 11 lights entry 170", {11, 0, 0, 0, 0, 0, 0, 0}, Range(160, 170)},
      {"levels 64, 64, 64, 64", {8, 8, 8, 11, 8, 8, 10, 10}, Range(160, 225)},
      {"bar 1 at 96 reaches 255", {96, 0, 0, 0, 0, 0, 0, 0}, Range(160, 255)},
      {"bar 1 at 97 lights the background", {97, 0, 0, 0, 0, 0, 0, 0}, Join(Range(160, 255), {0})},
      {"bar 8 at 255 goes round", {0, 0, 0, 0, 0, 0, 0, 255}, Join(Range(216, 255), Range(0, 214))},
      {"bar 2 at 2: no lettering", {0, 2, 0, 0, 0, 0, 0, 0}, Range(168, 169)},
      {"bar 2 at 3: the outer lettering", {0, 3, 0, 0, 0, 0, 0, 0}, Range(168, 170)},
      {"bar 2 at 6", {0, 6, 0, 0, 0, 0, 0, 0}, Range(168, 173)},
      {"bar 2 at 7: all the lettering", {0, 7, 0, 0, 0, 0, 0, 0}, Range(168, 174)},
  };
  // The unlit colour is neither black nor green, so an entry that LightBars blacked by mistake
  // would be noticed as well as one it lit.
  const DacEntry unlit{1, 2, 3};
  const DacEntry green{0, 63, 0};
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a full reset, because the previous case's green would otherwise count
    // as lit. The reset is done outside Record to keep its 256 writes out of the list.
    for (int i = 0; i < 256; ++i) platform::WriteDac(static_cast<std::uint8_t>(i), 1, 2, 3);
    const auto writes = Record([&c] { picture::LightBars(c.heights); });
    std::vector<int> lit;
    for (int i = 0; i < 256; ++i) {
      const DacEntry& e = DacState()[static_cast<std::size_t>(i)];
      if (e == green) {
        lit.push_back(i);
      } else {
        EXPECT_EQ(e, unlit) << "entry " << i;
      }
    }
    EXPECT_EQ(lit, c.lit);
    // One write per step, bar 1 first, each bar upwards from its bottom step.
    std::vector<int> order;
    // Steps are kept in writing order with their repeats. With heights 8, 8, 8, 11, 8, bar 4
    // reaches entries 192 to 194 and bar 5 writes them again, which the DAC's final state alone
    // could not show.
    for (int k = 0; k < 8; ++k) {
      for (int j = 0; j < c.heights[static_cast<std::size_t>(k)]; ++j) {
        order.push_back((160 + 8 * k + j) % 256);
      }
    }
    std::vector<int> written;
    for (const Write& w : writes) {
      written.push_back(w.index);
      EXPECT_EQ(w.value, green);
    }
    EXPECT_EQ(written, order);
  }
}

// SetUp starts no driver, so the meter has only zero levels to work from; heights of 0 have no
// steps, and the trace must hold no DAC write at all.
TEST_F(PictureMachine, MeterWithoutADriverReadsSilenceAndWritesNothing) {
  const auto writes = Record([] { picture::UpdateVuMeter(); });
  EXPECT_TRUE(writes.empty());
}

// ---------------------------------------------------------------------------------------------
// Glyph table

TEST_F(PictureMachine, GlyphOriginPicksTheCellOrKeepsThePreviousOne) {
  struct Cell {
    char character;
    int x, y;
  };
  // Letters, digits and the last four signs run through 16-pixel cells, 20 to a row: T is number
  // 19, at x 304, and U starts the next row at x 0, y 173. The other signs and the three small
  // letters sit in two columns at x 256 and 272.
  const Cell cells[] = {{'A', 0, 157},  {'T', 304, 157}, {'U', 0, 173},   {'Z', 80, 173},
                        {'0', 96, 173}, {'9', 240, 173}, {'.', 256, 173}, {'+', 304, 173},
                        {' ', 256, 95}, {',', 272, 96},  {'a', 256, 63},  {'$', 272, 63},
                        {'<', 256, 15}, {'>', 272, 15},  {'o', 272, 47},  {'@', 256, 79}};
  for (const Cell& c : cells) {
    picture::GlyphOrigin(static_cast<std::uint8_t>(c.character));
    EXPECT_EQ(picture::GlyphX(), c.x) << c.character;
    EXPECT_EQ(picture::GlyphY(), c.y) << c.character;
  }
  // Every byte without a glyph, upper and lower case kept apart, leaves the cell alone.
  const std::string_view with_glyph = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.!-+ #$,<>@[]ado";
  for (int b = 0; b < 256; ++b) {
    if (with_glyph.find(static_cast<char>(b)) != std::string_view::npos) continue;
    // Choosing Q first puts a known cell, 256 and 157, in place. No other character in the list
    // above has that cell, so a byte that wrongly picked one would move away from it.
    picture::GlyphOrigin('Q');
    picture::GlyphOrigin(static_cast<std::uint8_t>(b));
    EXPECT_EQ(picture::GlyphX(), 256) << "byte " << b;
    EXPECT_EQ(picture::GlyphY(), 157) << "byte " << b;
  }
}

// ---------------------------------------------------------------------------------------------
// Frames per glyph, and a glyph too narrow for one frame

TEST(FramesForGlyph, RoundsHalvesAwayFromZero) {
  struct Case {
    std::int16_t width, step, frames;
  };
  // The cases sit on and around the halves: 16 / 3 is 5.33 and gives 5, 3 / 2 is 1.5 and gives 2,
  // and -3 / 2 gives -2, not -1. A step of 0 must give 0 frames instead of dividing by zero.
  const Case cases[] = {{16, 2, 8}, {16, 3, 5},  {3, 2, 2},   {1, 2, 1}, {1, 4, 0},
                        {2, 4, 1},  {-3, 2, -2}, {3, -2, -2}, {16, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(picture::FramesForGlyph(c.width, c.step), c.frames) << c.width << " / " << c.step;
  }
}

// A width of 1 at step 4 is a quarter of a frame and rounds to 0, so ScrollGlyph has to return
// without blacking the meter, waiting for a retrace or touching the virtual screen.
TEST_F(PictureMachine, AGlyphOfLessThanOneFrameDrawsNothingAndTakesNoTime) {
  picture::GlyphOrigin('A');
  picture::SetGlyphWidth(1);
  picture::SetScrollStep(4);
  const platform::Ticks before = platform::Now();
  const auto writes = Record([] { picture::ScrollGlyph(); });
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(platform::Now(), before);
  EXPECT_TRUE(std::all_of(virtual_screen_.begin(), virtual_screen_.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

// ---------------------------------------------------------------------------------------------
// One glyph in-process: eight frames at eight retraces, the meter blacked in each

TEST_F(PictureMachine, AGlyphScrollsInOverEightRetracesBlackingTheMeterEachFrame) {
  std::vector<std::uint8_t> block(picture::kArtworkBlockSize, 0);
  // Each glyph pixel is nonzero and fits a byte, from 1 at the top left to 1 + 15 x 15 + 15 = 241
  // at the bottom right, so it stands out from the zeros around it.
  for (int r = 0; r < 16; ++r) {
    for (int j = 0; j < 16; ++j)
      block[static_cast<std::size_t>((157 + r) * 320 + 16 + j)] =
          static_cast<std::uint8_t>(1 + r * 15 + j);  // "B"
  }
  picture::UseArtwork(block.data());
  // The meter starts out lit, so the black-out has something to clear; these writes come before
  // Record and are not among those counted.
  for (int i = 160; i <= 224; ++i) platform::WriteDac(static_cast<std::uint8_t>(i), 0, 63, 0);
  platform::SleepUntil(platform::RetraceStart(3) + 1000);  // inside retrace 3
  picture::GlyphOrigin('B');
  const auto writes = Record([] { picture::ScrollGlyph(); });

  // 16 pixels at 2 a frame make 8 frames, and each blacks the 65 entries 160 to 224. Without a
  // driver the meter lights nothing afterwards, so these 520 writes are all there are.
  ASSERT_EQ(writes.size(), 8u * 65u);
  for (int frame = 0; frame < 8; ++frame) {
    for (int k = 0; k < 65; ++k) {
      const Write& w = writes[static_cast<std::size_t>(frame * 65 + k)];
      EXPECT_EQ(w.index, 160 + k);
      EXPECT_EQ(w.value, DacEntry{});
      // Called inside retrace 3, the first frame waits for retrace 4.
      EXPECT_EQ(w.at, platform::RetraceStart(4 + frame)) << "frame " << frame;
    }
  }
  const std::uint8_t* fb = platform::Framebuffer();
  for (int r = 0; r < 16; ++r) {
    for (int x = 0; x < 320; ++x) {
      // The glyph comes in from the right edge at x 273 and after 8 frames of 2 pixels has its
      // left column at 274 - 16 = 258. Row 2 at x 260 must hold 1 + 30 + 2 = 33. The framebuffer
      // holds palette indices, so the blacked meter entries don't affect this check.
      const int want = (x >= 258 && x <= 273) ? 1 + r * 15 + (x - 258) : 0;
      EXPECT_EQ(fb[(175 + r) * 320 + x], want) << "x " << x << " row " << r;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The retrace wait

TEST_F(PictureMachine, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
  using platform::RetraceEnd;
  using platform::RetraceStart;
  struct Case {
    const char* what;
    platform::Ticks from;
    platform::Ticks wakes;
  };
  // The cases share one clock that only runs forwards, so they must stay in ascending order of
  // time. A call made exactly as a retrace begins counts as inside it and waits for the next one.
  const Case cases[] = {
      {"at power-on", 0, RetraceStart(0)},
      {"between retraces", RetraceEnd(5) + 1000, RetraceStart(6)},
      {"just before one", RetraceStart(7) - 1, RetraceStart(7)},
      {"as one begins", RetraceStart(8), RetraceStart(9)},
      {"inside one", RetraceStart(10) + 30'000, RetraceStart(11)},
      {"as one ends", RetraceEnd(11), RetraceStart(12)},
  };
  for (const Case& c : cases) {
    // SleepUntil cannot go back, so a case placed out of order stops the test here instead of
    // giving a misleading wake time.
    ASSERT_GE(c.from, platform::Now()) << c.what;
    platform::SleepUntil(c.from);
    picture::WaitRetrace();
    EXPECT_EQ(platform::Now(), c.wakes) << c.what;
    EXPECT_TRUE(platform::InRetrace()) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// The word copy

TEST(MoveBytes, CopiesUpwardsAsWordsThenALastByte) {
  struct Case {
    const char* what;
    int from, to, count;
    std::string_view after;  // the buffer "abcdefghij" after the copy
  };
  // In "up by one, odd" the word "ab" goes to places 1 and 2, giving "aabdefghij". The next word
  // is read from places 2 and 3, now "bd", and makes "aabbdfghij"; the last single byte, "d" at
  // place 4, then goes to place 5. A copy byte by byte would have spread the first "a" instead,
  // and a copy from the top down would have kept "abcde" whole.
  const Case cases[] = {
      {"apart, even", 0, 6, 4, "abcdefabcd"},
      {"apart, odd", 0, 5, 3, "abcdeabcij"},
      {"down by two inside the source", 2, 0, 8, "cdefghijij"},
      {"down by one, odd", 1, 0, 7, "bcdefghhij"},
      // Upwards inside the source each word carries what the word before it wrote.
      {"up by one, odd", 0, 1, 5, "aabbddghij"},
      {"up by one, even", 0, 1, 6, "aabbddfhij"},
      {"up by two", 0, 2, 6, "ababababij"},
      {"nothing", 0, 3, 0, "abcdefghij"},
  };
  for (const Case& c : cases) {
    std::string buffer = "abcdefghij";
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
    picture::MoveBytes(bytes + c.from, bytes + c.to, static_cast<std::uint16_t>(c.count));
    // The whole buffer is compared, so a write before or after the target range fails the case
    // too.
    EXPECT_EQ(buffer, c.after) << c.what;
  }
}

}  // namespace
}  // namespace picture_test
