// SPDX-License-Identifier: GPL-2.0-or-later
// The end screen: its colour sequence, its final state in-process, and the whole program run
// headless: the screen left behind, the DAC writes and their times, and Ctrl-Break at each
// point where it can come.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "endscreen/end_screen.h"
#include "hosts/headless/headless_backend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "platform/vga.h"
#include "support/capture_run.h"

namespace {

using namespace vorn_test;
using platform::DacEntry;

constexpr std::int64_t kMs = 1'000'000;  // nanoseconds
constexpr std::int64_t kFadeNs = 1920 * kMs;
constexpr std::int64_t kCycleNs = 6350 * kMs;

// --- The colour sequence ------------------------------------------------------------------

TEST(CycleColour, RunsFromBlackOverRedBlueAndGreenToWhite) {
  struct Case {
    int step;
    DacEntry colour;
  };
  const Case cases[] = {
      {1, {0, 0, 0}},      {64, {63, 0, 0}},    {65, {62, 0, 1}},  {127, {0, 0, 63}},
      {128, {0, 1, 62}},   {190, {0, 63, 0}},   {191, {1, 63, 0}}, {252, {62, 63, 61}},
      {253, {63, 63, 62}}, {254, {63, 63, 63}},
  };
  for (const Case& c : cases) {
    const DacEntry got = endscreen::CycleColour(c.step);
    EXPECT_EQ(got, c.colour) << "step " << c.step << ": " << int(got.red) << "," << int(got.green)
                             << "," << int(got.blue);
  }
}

TEST(CycleColour, MovesOneComponentStepBetweenNeighbours) {
  // The sequence is continuous: no component jumps by more than one level from step to step,
  // and every component stays within the DAC's 6 bits.
  for (int i = 1; i < endscreen::kCycleSteps; ++i) {
    const DacEntry a = endscreen::CycleColour(i);
    const DacEntry b = endscreen::CycleColour(i + 1);
    EXPECT_LE(std::abs(a.red - b.red), 1) << i;
    EXPECT_LE(std::abs(a.green - b.green), 1) << i;
    EXPECT_LE(std::abs(a.blue - b.blue), 1) << i;
    EXPECT_LE(std::max({b.red, b.green, b.blue}), 63) << i;
  }
}

// --- In-process: the state it leaves -------------------------------------------------------

class EndScreenMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetVga();
    platform::ResetKeyboard();
    hosts::headless::Configure({});
    platform::SetVideoMode(platform::kTextMode);
    platform::StartConsole();
  }
  static std::string Row(int r) {
    std::string s;
    for (int c = 0; c < platform::kTextColumns; ++c)
      s += static_cast<char>(platform::TextAt(r, c).character);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

TEST_F(EndScreenMachine, LeavesTwelveLinesTheCursorShownOnLine13AndTheEntriesLit) {
  const platform::Ticks start = platform::Now();
  endscreen::ShowEndScreen();
  EXPECT_EQ(platform::Now() - start, kFadeNs + kCycleNs);
  EXPECT_EQ(platform::CursorRow(), 12);
  EXPECT_EQ(platform::CursorColumn(), 0);
  EXPECT_TRUE(platform::CursorVisible());
  EXPECT_EQ(platform::CursorShape(), 0x0506);
  EXPECT_EQ(platform::DacState()[2], (DacEntry{61, 61, 61}));
  EXPECT_EQ(platform::DacState()[3], (DacEntry{63, 63, 63}));
  for (int r = 0; r < 12; ++r) EXPECT_FALSE(Row(r).empty()) << r;
  for (int r = 12; r < platform::kTextRows; ++r) EXPECT_EQ(Row(r), "") << r;
  // Only the two entries of its colours were changed.
  for (int i = 0; i < 256; ++i) {
    if (i != 2 && i != 3) {
      EXPECT_EQ(platform::DacState()[i], platform::DefaultTextDac(i)) << i;
    }
  }
}

TEST_F(EndScreenMachine, APendingBreakStopsAfterTheFirstLineWithTheCursorHidden) {
  platform::PressCtrlBreak();
  int code = -1;
  try {
    endscreen::ShowEndScreen();
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 255);
  EXPECT_FALSE(platform::CursorVisible());
  EXPECT_EQ(platform::DacState()[2], (DacEntry{0, 0, 0}));
  EXPECT_EQ(Row(1), "^C");
  EXPECT_EQ(platform::TextAt(1, 0).attribute & 0x0F, 2);
  EXPECT_EQ(Row(2), "");
}

// --- The real program, headless -------------------------------------------------------------

const std::string kDialogue = "1 1 1 4";
const std::string kEndShow = " @3s Space";

std::int64_t Ns(const JsonObject& ev) {
  return std::llround(ev.at("t").number * 1e9);
}

DacEntry Rgb(const JsonObject& ev) {
  const auto& a = ev.at("rgb").array;
  return {static_cast<std::uint8_t>(a[0]), static_cast<std::uint8_t>(a[1]),
          static_cast<std::uint8_t>(a[2])};
}

// The trace from the return to the text mode after the show on.
std::vector<JsonObject> EndScreenEvents(const std::string& trace) {
  std::vector<JsonObject> events;
  bool shown = false;
  bool after = false;
  for (auto& ev : ReadTrace(trace)) {
    if (ev.at("ev").text == "mode") {
      if (ev.at("mode").Int() == 19) shown = true;
      if (ev.at("mode").Int() == 3 && shown) after = true;
    }
    if (after) events.push_back(std::move(ev));
  }
  return events;
}

std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t v = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n; ++k) v = v << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += v;
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// A CP437 text as the screen files show it.
std::u32string Shown437(const std::string& cp437) {
  return Decode(platform::Cp437ToUtf8(cp437));
}

std::string Ascii(const std::u32string& s) {
  std::string out;
  for (const char32_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The twelve lines against the layout: the box, the heading and underline at column 36, and
// seven site rows with their fields in place.
void ExpectEndScreenLayout(const std::vector<std::string>& screen) {
  ASSERT_EQ(screen.size(), 25u);
  std::vector<std::u32string> l;
  for (const auto& line : screen) l.push_back(Decode(line));
  EXPECT_EQ(l[0], Shown437("\xDA" + std::string(33, '\xC4') + "\xBF"));
  EXPECT_EQ(l[2], Shown437("\xC0" + std::string(33, '\xC4') + "\xD9"));
  ASSERT_EQ(l[1].size(), 35u);
  EXPECT_EQ(l[1].front(), Shown437("\xB3")[0]);
  EXPECT_EQ(l[1].back(), Shown437("\xB3")[0]);
  EXPECT_EQ(Ascii(l[1].substr(1, 13)), " Loader by:  ");
  const std::string author = Ascii(l[1].substr(14, 19));
  EXPECT_NE(author.front(), ' ');
  EXPECT_TRUE(author.ends_with("VORN")) << author;
  EXPECT_EQ(l[1][33], U' ');
  EXPECT_EQ(Ascii(l[3]), std::string(35, ' ') + "VORN Sites");
  EXPECT_EQ(Ascii(l[4]), std::string(35, ' ') + "**********");
  const char32_t square = Shown437("\xFE")[0];
  const std::regex phone(R"(\d{3}-555-01\d\d)");
  const std::regex software("[A-Za-z]{6}|[A-Za-z]{8}");
  for (int r = 5; r < 12; ++r) {
    SCOPED_TRACE("site row " + std::to_string(r - 4));
    const std::u32string& row = l[static_cast<std::size_t>(r)];
    ASSERT_GE(row.size(), 58u);
    EXPECT_LE(row.size(), 71u);
    EXPECT_EQ(Ascii(row.substr(0, 14)), std::string(14, ' '));
    EXPECT_NE(row[14], U' ');
    EXPECT_EQ(row[34], U' ');  // names have at most 20 characters
    EXPECT_EQ(row[35], square);
    EXPECT_EQ(row[36], U' ');
    EXPECT_TRUE(std::regex_match(Ascii(row.substr(37, 12)), phone)) << Ascii(row.substr(37, 12));
    EXPECT_EQ(row[49], U' ');
    EXPECT_EQ(row[50], square);
    EXPECT_EQ(row[51], U' ');
    std::u32string rest = row.substr(52);
    if (r == 5) {
      ASSERT_EQ(row.size(), 71u);
      EXPECT_EQ(rest.substr(8), U" " + std::u32string(1, square) + U" VORN WHQ");
      rest = rest.substr(0, 8);
    }
    EXPECT_TRUE(std::regex_match(Ascii(rest), software)) << Ascii(rest);
  }
  for (std::size_t r = 12; r < 25; ++r) EXPECT_EQ(screen[r], "") << r + 1;
}

struct TimedRun {
  CaptureRun run;
  std::vector<JsonObject> events;  // from the end screen's text mode on
};

TimedRun RunWithTrace(const std::string& name, const std::string& keys) {
  const std::string trace = FreshDirectory(name + "-trace") + "/trace.jsonl";
  TimedRun timed{RunCapture(name, {"--keys", keys, "--trace", trace}), {}};
  timed.events = EndScreenEvents(trace);
  return timed;
}

// When the end screen began: its first line write.
std::int64_t EndScreenStart(const std::vector<JsonObject>& events) {
  for (const auto& ev : events) {
    if (ev.at("ev").text == "text") return Ns(ev);
  }
  return -1;
}

TEST(EndScreenRun, FadesTheBoxAndCyclesTheSitesOnTimeWhateverIsTyped) {
  struct Case {
    std::string name;
    std::string extra_keys;  // typed during the end screen, at a time after its start
    std::int64_t at_ns;
  };
  const Case cases[] = {
      {"plain", "", 0},
      {"key-during-the-fade", "x", 700 * kMs},
      {"key-during-the-cycle", "Space", 4000 * kMs},
  };
  const std::int64_t start =
      EndScreenStart(RunWithTrace("end-reference", kDialogue + kEndShow).events);
  ASSERT_GT(start, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string keys = kDialogue + kEndShow;
    if (!c.extra_keys.empty())
      keys += " @" + std::to_string((start + c.at_ns) / kMs) + "ms " + c.extra_keys;
    const TimedRun timed = RunWithTrace("end-" + c.name, keys);
    ASSERT_EQ(timed.run.process.exit_code, 0) << timed.run.process.err;
    ExpectEndScreenLayout(ScreenLines(timed.run.out_dir, "final"));

    // The DAC writes of the two entries, in order, each at its time; every text written while
    // its colour's entry is black.
    std::vector<JsonObject> grey, cycle;
    DacEntry entry2{1, 1, 1}, entry3{1, 1, 1};
    std::int64_t heading = -1, exit_at = -1;
    int texts = 0;
    for (const auto& ev : timed.events) {
      const std::string& what = ev.at("ev").text;
      if (what == "dac") {
        const long i = ev.at("i").Int();
        ASSERT_TRUE(i == 2 || i == 3) << "entry " << i;
        (i == 2 ? grey : cycle).push_back(ev);
        (i == 2 ? entry2 : entry3) = Rgb(ev);
      } else if (what == "text") {
        ++texts;
        const long attr = ev.at("attr").Int();
        ASSERT_TRUE(attr == 2 || attr == 3);
        EXPECT_EQ(attr == 2 ? entry2 : entry3, (DacEntry{0, 0, 0})) << ev.at("s").text;
        if (texts == 4) heading = Ns(ev);
      } else if (what == "key") {
        ADD_FAILURE() << "a key was read during the end screen";
      } else if (what == "exit") {
        exit_at = Ns(ev);
        EXPECT_EQ(ev.at("code").Int(), 0);
      }
    }
    EXPECT_EQ(texts, 12);
    ASSERT_EQ(grey.size(), 1u + 6 * 64);
    EXPECT_EQ(Rgb(grey[0]), (DacEntry{0, 0, 0}));
    EXPECT_EQ(Ns(grey[0]), start);
    for (std::size_t k = 0; k < 6 * 64; ++k) {
      const auto v = static_cast<std::uint8_t>(11 + 10 * (k / 64));
      EXPECT_EQ(Rgb(grey[k + 1]), (DacEntry{v, v, v})) << k;
      EXPECT_EQ(Ns(grey[k + 1]) - start, static_cast<std::int64_t>(k) * 5 * kMs) << k;
    }
    EXPECT_EQ(heading - start, kFadeNs);
    ASSERT_EQ(cycle.size(), 1u + endscreen::kCycleSteps);
    EXPECT_EQ(Rgb(cycle[0]), (DacEntry{0, 0, 0}));
    EXPECT_EQ(Ns(cycle[0]), heading);
    for (int i = 1; i <= endscreen::kCycleSteps; ++i) {
      const auto& ev = cycle[static_cast<std::size_t>(i)];
      EXPECT_EQ(Rgb(ev), endscreen::CycleColour(i)) << i;
      EXPECT_EQ(Ns(ev) - heading, (i - 1) * 25 * kMs) << i;
    }
    EXPECT_EQ(exit_at - heading, kCycleNs);
    EXPECT_EQ(entry2, (DacEntry{61, 61, 61}));
    EXPECT_EQ(entry3, (DacEntry{63, 63, 63}));

    // What a person sees: the box in colour 2, the list in colour 3, the rest untouched.
    const auto attrs = ScreenAttributes(timed.run.out_dir, "final");
    const auto lines = ScreenLines(timed.run.out_dir, "final");
    for (std::size_t r = 0; r < 12; ++r) {
      const std::size_t length = Decode(lines[r]).size();
      for (std::size_t col = 0; col < length; ++col)
        ASSERT_EQ(attrs[r][col] & 0x0F, r < 3 ? 2 : 3) << r + 1 << ":" << col + 1;
    }
  }
}

TEST(EndScreenRun, LooksRightInTheWindowAtTheEnd) {
  const std::int64_t start =
      EndScreenStart(RunWithTrace("end-look-reference", kDialogue + kEndShow).events);
  ASSERT_GT(start, 0);
  // The last frame before the exit, with the list white and the box grey.
  const std::int64_t last = platform::FramesBegun(start + kFadeNs + kCycleNs - 1) - 1;
  const auto run =
      RunCapture("end-look", {"--keys", kDialogue + kEndShow, "--frames", std::to_string(last)});
  ASSERT_EQ(run.process.exit_code, 0);
  const auto frame = ReadFrame(run.out_dir, last);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width, 720);
  ASSERT_EQ(frame->height, 400);
  // Count the lit pixels of each colour in the box rows and the list rows.
  int grey = 0, white = 0, other = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      const std::uint32_t p = frame->At(x, y);
      if (p == 0) continue;
      if (p == ShownRgb(61, 61, 61) && y < 3 * 16) {
        ++grey;
      } else if (p == ShownRgb(63, 63, 63) && y >= 3 * 16 && y < 12 * 16) {
        ++white;
      } else {
        ++other;
      }
    }
  }
  EXPECT_GT(grey, 500);
  EXPECT_GT(white, 1500);
  EXPECT_EQ(other, 0);
}

TEST(EndScreenRun, CtrlBreakStopsItWhereItIsAndEndsWith255) {
  struct Case {
    std::string name;
    std::string keys;      // after the dialogue
    std::int64_t at_ns;    // when Ctrl-Break comes, after the end screen began (<0: in the show)
    std::size_t mark_row;  // the row (from 0) that shows the break mark
    std::uint8_t mark_colour;
    DacEntry entry2, entry3;  // as the program leaves them
    int texts;                // the end screen's line writes, the mark's included
    std::int64_t mark_ns;     // when the mark is written, after the end screen began (<0: any)
  };
  const DacEntry black{0, 0, 0}, grey{61, 61, 61}, white{63, 63, 63};
  // The default of entry 3 in the text mode: the list's entry was never touched.
  const DacEntry cyan = platform::DefaultTextDac(3);
  const Case cases[] = {
      // In the show it ends the show like a key; the first box line then stops the program.
      {"during-the-show", " @2s Ctrl+Break", -1, 1, 2, black, cyan, 2, -1},
      // During the fade nothing happens until the heading is written, after the fade.
      {"during-the-fade", kEndShow, 1000 * kMs, 4, 3, grey, black, 5, kFadeNs},
      // During the cycle no line is left: the program's end honours it, on line 13 in white.
      {"during-the-cycle", kEndShow, kFadeNs + 3000 * kMs, 12, 3, grey, white, 13,
       kFadeNs + kCycleNs},
  };
  const std::int64_t start =
      EndScreenStart(RunWithTrace("end-break-reference", kDialogue + kEndShow).events);
  ASSERT_GT(start, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string keys = kDialogue + c.keys;
    if (c.at_ns >= 0) keys += " @" + std::to_string((start + c.at_ns) / kMs) + "ms Ctrl+Break";
    const TimedRun timed = RunWithTrace("end-break-" + c.name, keys);
    EXPECT_EQ(timed.run.process.exit_code, 255) << timed.run.process.err;
    const auto lines = ScreenLines(timed.run.out_dir, "final");
    const auto attrs = ScreenAttributes(timed.run.out_dir, "final");
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[c.mark_row], "^C");
    EXPECT_EQ(attrs[c.mark_row][0] & 0x0F, c.mark_colour);
    EXPECT_EQ(attrs[c.mark_row][1] & 0x0F, c.mark_colour);
    for (std::size_t r = 0; r < 25; ++r) {
      if (r != c.mark_row) {
        EXPECT_EQ(lines[r].empty(), r > c.mark_row) << "row " << r + 1;
      }
    }
    DacEntry entry2 = platform::DefaultTextDac(2), entry3 = cyan;
    int texts = 0;
    std::int64_t mark_at = -1;
    for (const auto& ev : timed.events) {
      if (ev.at("ev").text == "dac") (ev.at("i").Int() == 2 ? entry2 : entry3) = Rgb(ev);
      if (ev.at("ev").text == "text") {
        ++texts;
        if (ev.at("s").text == "^C\n") mark_at = Ns(ev);
      }
      if (ev.at("ev").text == "exit") {
        EXPECT_EQ(ev.at("code").Int(), 255);
      }
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(entry2, c.entry2);
    EXPECT_EQ(entry3, c.entry3);
    // The fade and the cycle ran in full before the mark.
    if (c.mark_ns >= 0) {
      EXPECT_EQ(mark_at - start, c.mark_ns);
    }
  }
}

}  // namespace
