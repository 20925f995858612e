// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-term itself, in a tmux pane of 80x25 cells: its screens are the headless runner's, cell
// for cell and colour for colour; send-keys drives the dialogue; the picture's cells show the
// picture's colours; and the terminal is left as it was, however the program ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/term/term_screen.h"
#include "platform/display.h"
#include "platform/vga.h"
#include "support/capture_run.h"
#include "support/tmux_pane.h"

namespace {

using namespace vorn_test;

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The colour the text mode shows for text colour c with the default DAC.
std::uint32_t TextColour(int c) {
  return platform::DacColour(
      platform::DefaultTextDac(platform::TextColourDacIndex(static_cast<std::uint8_t>(c))));
}

// vorn-term run from a shell in a pane: the shell prints a mark, keeps `stty -a` from before and
// after, the program's pid and its exit code, then prints another mark and waits. The test takes
// the program for ended once "after" exists.
struct TermRun {
  std::string folder;
  std::unique_ptr<TmuxPane> pane;

  // `arguments`: shell words after the program's name ($F is the run's folder).
  TermRun(const std::string& name, const std::string& environment,
          const std::string& arguments = "", int columns = kColumns, int rows = kRows) {
    folder = FreshDirectory(name);
    std::ofstream script(folder + "/run.sh");
    script << "F='" << folder << "'\n"
           << "cd '" VORN_BIN_DIR "' || exit 1\n"
           << "echo MARK-BEFORE\n"
           << "stty -a > \"$F/before\"\n"
           << "env " << environment
           << " sh -c 'echo $$ > \"$1/pid\"; shift; exec \"$@\"' sh \"$F\" '" << VORN_TERM << "' "
           << arguments << "\n"
           << "echo $? > \"$F/rc\"\n"
           // Written aside and renamed, so that "after" is there only once it is whole.
           << "stty -a > \"$F/after.part\" && mv \"$F/after.part\" \"$F/after\"\n"
           << "echo MARK-AFTER\n"
           << "sleep 120\n";
    script.close();
    pane =
        std::make_unique<TmuxPane>(folder + ".tmux", columns, rows, "sh '" + folder + "/run.sh'");
  }

  // The screen's lines without the line ends.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(pane->Text());
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  bool Shows(const std::vector<std::string>& expected, double seconds) const {
    return TmuxPane::WaitFor([&] { return Lines() == expected; }, seconds);
  }

  bool Ended(double seconds) const {
    return TmuxPane::WaitFor([&] { return FileExists(folder + "/after"); }, seconds);
  }

  int ExitCode() const { return std::stoi(ReadFile(folder + "/rc")); }
  int Pid() const { return std::stoi(ReadFile(folder + "/pid")); }
};

// Text as lines without their trailing blanks.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// What the shell's terminal looks like once the program is gone: the settings it had, and the
// screen as it was, with the marks of the shell and nothing of the program.
void ExpectTerminalAsItWas(const TermRun& run) {
  EXPECT_EQ(ReadFile(run.folder + "/after"), ReadFile(run.folder + "/before"));
  const std::string screen = run.pane->Text();
  EXPECT_NE(screen.find("MARK-BEFORE"), std::string::npos) << screen;
  EXPECT_NE(screen.find("MARK-AFTER"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Select:"), std::string::npos) << screen;
}

// Each cell of the screen shows the colours of its attribute: foreground (where a character
// is drawn) and background.
void ExpectAttributeColours(const std::string& styled,
                            const std::vector<std::vector<std::uint8_t>>& attributes,
                            const std::function<std::uint32_t(std::uint32_t)>& as_sent,
                            const std::string& what) {
  const auto cells = ParseStyled(styled);
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(kRows)) << what;
  int wrong = 0;
  for (int row = 0; row < kRows; ++row) {
    ASSERT_EQ(cells[static_cast<std::size_t>(row)].size(), static_cast<std::size_t>(kColumns))
        << what << " row " << row;
    for (int column = 0; column < kColumns; ++column) {
      const StyledCell& cell =
          cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      const std::uint8_t attribute =
          attributes[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      const bool fg_ok =
          cell.character == U' ' || cell.foreground == as_sent(TextColour(attribute & 0x0F));
      const bool bg_ok = cell.background == as_sent(TextColour((attribute >> 4) & 0x07));
      if (!fg_ok || !bg_ok) {
        if (wrong++ < 5) {
          ADD_FAILURE() << what << " row " << row << " column " << column << std::hex
                        << ": foreground " << cell.foreground << ", background " << cell.background
                        << " for attribute " << int(attribute);
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

std::uint32_t AsIs(std::uint32_t rgb) {
  return rgb;
}

// The headless run that the terminal's screens are compared with: the same keys, frames of the
// show once the picture has faded in, and the trace. (Each test runs in a process of its own,
// and each makes its own headless run, into folders of its own.)
const std::string& TracePath() {
  static const std::string path = FreshDirectory("TermSessionTrace") + "/trace.jsonl";
  return path;
}

const CaptureRun& Headless() {
  static const CaptureRun run =
      RunCapture("TermSessionHeadless", {"--keys", std::string(kSetupKeys) + "@4s Space",
                                         "--frames", "150-250", "--trace", TracePath()});
  return run;
}

// The first setup screen as the headless runner shows it (the run ends there, the script having
// no key for it).
std::string FirstScreenRun(const std::string& name) {
  const CaptureRun run = RunCapture(name, {"--keys", ""});
  EXPECT_EQ(run.process.exit_code, 125) << run.process.err;
  return run.out_dir;
}

// The colours each DAC entry shows during the end screen (from the last switch to the text
// mode on): its default, and every value written to it.
std::map<int, std::set<std::uint32_t>> EndScreenColours() {
  std::map<int, std::set<std::uint32_t>> colours;
  for (int i = 0; i < 256; ++i) colours[i].insert(platform::DacColour(platform::DefaultTextDac(i)));
  for (const JsonObject& event : ReadTrace(TracePath())) {
    const std::string ev = event.at("ev").text;
    if (ev == "mode" && event.at("mode").Int() == 19) colours.clear();
    if (ev == "mode" && event.at("mode").Int() == 3) {
      for (int i = 0; i < 256; ++i) colours[i] = {platform::DacColour(platform::DefaultTextDac(i))};
    }
    if (ev == "dac") {
      const auto& rgb = event.at("rgb").array;
      colours[static_cast<int>(event.at("i").Int())].insert(platform::DacColour(
          platform::DacEntry{static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                             static_cast<std::uint8_t>(rgb[2])}));
    }
  }
  return colours;
}

TEST(TermSession, TheDialogueTheShowAndTheEndScreenAreTheHeadlessOnes) {
  const CaptureRun& headless = Headless();
  ASSERT_EQ(headless.process.exit_code, 0) << headless.process.err;
  // No sound device (SDL's audio driver is one that does not exist): the show runs silent.
  TermRun run("TermSessionShow", "COLORTERM=truecolor SDL_AUDIODRIVER=nonesuch");
  ASSERT_TRUE(run.pane->Started());

  // The dialogue: each screen as the headless runner had it when the program read a key, in
  // its colours; then the key that answers it.
  const char* answers[] = {"1", "1", "1", "4"};
  for (int screen = 1; screen <= 4; ++screen) {
    char name[8];
    std::snprintf(name, sizeof name, "%03d", screen);
    const std::vector<std::string> expected = ScreenLines(headless.out_dir, name);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kRows));
    ASSERT_TRUE(run.Shows(expected, 10)) << "screen " << name << ":\n" << run.pane->Text();
    ExpectAttributeColours(run.pane->Styled(), ScreenAttributes(headless.out_dir, name), AsIs,
                           std::string("screen ") + name);
    run.pane->Keys({answers[screen - 1]});
  }

  // The show: where the picture stands still in one colour over a cell's whole place (in the
  // headless show's retraces 150 to 250, once it has faded in), the cell shows that colour. At
  // 80x25 the picture takes 66x25 cells from column 7 on (cells twice as high as wide, 4:3).
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const auto cells = ParseStyled(run.pane->Styled());
  std::vector<Image> frames;
  for (int retrace = 150; retrace <= 250; retrace += 5) {
    const auto frame = ReadFrame(headless.out_dir, retrace);
    ASSERT_TRUE(frame) << retrace;
    frames.push_back(*frame);
  }
  const Image& a = frames.front();
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(kRows));
  int compared = 0;
  int coloured = 0;
  for (const auto& row : cells) ASSERT_EQ(row.size(), static_cast<std::size_t>(kColumns));
  for (int cy = 0; cy < kRows; ++cy) {
    for (int cx = 0; cx < 66; ++cx) {
      const int x0 = std::max(0, cx * 320 / 66 - 1);
      const int x1 = std::min(320, (cx + 1) * 320 / 66 + 1);
      const int y0 = std::max(0, cy * 8 - 1);
      const int y1 = std::min(200, cy * 8 + 9);
      const std::uint32_t colour = a.At(x0, y0);
      bool uniform = true;
      for (const Image& frame : frames) {
        for (int y = y0; y < y1 && uniform; ++y) {
          for (int x = x0; x < x1 && uniform; ++x) uniform = frame.At(x, y) == colour;
        }
      }
      if (!uniform) continue;
      const StyledCell& cell =
          cells[static_cast<std::size_t>(cy)][static_cast<std::size_t>(7 + cx)];
      const std::uint32_t shown = cell.character == U'\u2588' ? cell.foreground : cell.background;
      EXPECT_EQ(shown, colour) << std::hex << "cell " << std::dec << cx << "," << cy;
      ++compared;
      if (colour != 0) ++coloured;
    }
  }
  EXPECT_GT(coloured, 20) << "of " << compared << " cells compared";
  run.pane->Keys({"Space"});

  // The end screen, and its colours cycling through the DAC: each character shows a colour
  // that its DAC entry takes during the end screen, and not the same one all the time.
  const std::vector<std::string> final_screen = ScreenLines(headless.out_dir, "final");
  ASSERT_TRUE(run.Shows(final_screen, 10)) << run.pane->Text();
  const auto taken = EndScreenColours();
  const auto attributes = ScreenAttributes(headless.out_dir, "final");
  std::set<std::vector<std::uint32_t>> seen;  // the characters' colours at each look
  for (int look = 0; look < 4; ++look) {
    const auto end_cells = ParseStyled(run.pane->Styled());
    ASSERT_EQ(end_cells.size(), static_cast<std::size_t>(kRows));
    for (const auto& row : end_cells) ASSERT_EQ(row.size(), static_cast<std::size_t>(kColumns));
    std::vector<std::uint32_t> colours;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        const StyledCell& cell =
            end_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        if (cell.character == U' ') continue;
        const int entry = platform::TextColourDacIndex(
            attributes[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] & 0x0F);
        EXPECT_EQ(taken.at(entry).count(cell.foreground), 1U)
            << std::hex << "row " << row << " column " << column << ": " << cell.foreground;
        colours.push_back(cell.foreground);
      }
    }
    seen.insert(colours);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  EXPECT_GT(seen.size(), 1U) << "the end screen's colours do not move";

  ASSERT_TRUE(run.Ended(20));
  EXPECT_EQ(run.ExitCode(), 0);
  ExpectTerminalAsItWas(run);
  // The end screen stays, as a PC leaves it: printed into the terminal's normal screen once the
  // program has given it back, where the scrollback keeps it (capture-pane -S -), in its last
  // colours: the credit box grey, the sites white. Then what the program wrote to standard
  // error while it held the terminal: the one line that says the show ran silent.
  const std::vector<std::string> kept = Split(run.pane->History());
  const auto mark = std::find(kept.begin(), kept.end(), "MARK-BEFORE");
  ASSERT_NE(mark, kept.end()) << run.pane->History();
  const std::size_t at = static_cast<std::size_t>(mark - kept.begin()) + 1;
  ASSERT_GE(kept.size(), at + 14) << run.pane->History();
  for (std::size_t row = 0; row < 12; ++row) {
    EXPECT_EQ(kept[at + row], final_screen[row]) << "row " << row;
  }
  EXPECT_EQ(kept[at + 12],
            "vorn-term: no audio device (Audio target 'nonesuch' not available); the show runs "
            "silent");
  EXPECT_EQ(kept[at + 13], "MARK-AFTER");
  const auto styled = ParseStyled(run.pane->StyledHistory());
  ASSERT_GE(styled.size(), at + 12);
  for (std::size_t row = 0; row < 12; ++row) {
    for (const StyledCell& cell : styled[at + row]) {
      if (cell.character == U' ') continue;
      EXPECT_EQ(cell.foreground, row < 3 ? ShownRgb(61, 61, 61) : ShownRgb(63, 63, 63))
          << std::hex << "row " << std::dec << row;
    }
  }
}

// --answers types the setup's answers: the dialogue runs straight to the picture without a key
// from the terminal, and the program read just those keys.
TEST(TermSession, AnswersRunStraightToThePicture) {
  TermRun run("TermSessionAnswers", "COLORTERM=truecolor SDL_AUDIODRIVER=dummy",
              "--answers 3,4 --trace \"$F/trace.jsonl\"");
  ASSERT_TRUE(run.pane->Started());
  const std::string trace = run.folder + "/trace.jsonl";
  // The trace is written beside its place until the run completes it.
  ASSERT_TRUE(TmuxPane::WaitFor(
      [&] {
        const std::string being_written = OutputBeingWritten(trace);
        return ReadFile(being_written).find(R"("ev":"mode","mode":19)") != std::string::npos;
      },
      20))
      << run.pane->Text();
  // The picture fades in: most of its cells are lit.
  auto lit = [&run] {
    int cells = 0;
    for (const auto& row : ParseStyled(run.pane->Styled())) {
      for (const StyledCell& cell : row) {
        if ((cell.foreground != kDefault && cell.foreground != 0) ||
            (cell.background != kDefault && cell.background != 0)) {
          ++cells;
        }
      }
    }
    return cells;
  };
  EXPECT_TRUE(TmuxPane::WaitFor([&] { return lit() > 800; }, 10)) << run.pane->Text();
  EXPECT_EQ(run.pane->Text().find("Select:"), std::string::npos);
  run.pane->Keys({"C-c"});
  ASSERT_TRUE(run.Ended(10));
  EXPECT_EQ(run.ExitCode(), 255);
  ExpectTerminalAsItWas(run);
  std::vector<long> keys;
  long card = 0;
  for (const JsonObject& event : ReadTrace(trace)) {
    if (event.at("ev").text == "key") keys.push_back(event.at("v").Int());
    if (event.at("ev").text == "driver" && event.at("op").text == "ConfigureDriver") {
      card = static_cast<long>(event.at("args").array.at(0));
    }
  }
  EXPECT_EQ(keys, (std::vector<long>{'3', '4'}));
  EXPECT_EQ(card, 4) << "not the PC speaker";
}

// A driver of the period ended while it plays (its timer handler runs away in a pull on SDL's
// thread): the show runs on silent to its end, and what --verbose said meanwhile comes after
// the end screen, the driver's end in one line; the trace records it once.
TEST(TermSession, ADriverEndedWhileItPlaysIsSaidInOneLine) {
#ifndef RUNAWAY_TIMER_DATA
  GTEST_SKIP() << "built without nasm: no 16-bit test driver";
#else
  TermRun run("TermSessionDriverEnded",
              "COLORTERM=truecolor SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null",
              "--verbose --answers 1,1,1,4 --data-dir '" RUNAWAY_TIMER_DATA
              "' --trace \"$F/trace.jsonl\"");
  ASSERT_TRUE(run.pane->Started());
  std::this_thread::sleep_for(std::chrono::seconds(4));
  run.pane->Keys({"Space"});
  ASSERT_TRUE(run.Ended(30)) << run.pane->Text();
  EXPECT_EQ(run.ExitCode(), 0);
  const std::string said =
      "vorn-term: the driver was ended: an interrupt handler ran for more than 50 ms at 2000:";
  const std::string end = "; the show goes on silent";
  int lines = 0;
  for (const std::string& line : Split(run.pane->History())) {
    if (line.rfind(said, 0) != 0) continue;
    ++lines;
    EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
  }
  EXPECT_EQ(lines, 1) << run.pane->History();
  int ended = 0;
  for (const JsonObject& event : ReadTrace(run.folder + "/trace.jsonl")) {
    if (event.at("ev").text == "pc" && event.at("op").text == "ended") {
      ++ended;
      EXPECT_EQ(event.at("reason").text, "handler-budget");
    }
  }
  EXPECT_EQ(ended, 1);
#endif
}

// A terminal smaller than the text mode's 80x25 cells says so in one line, and the program's
// time stands still until it is made larger: a key typed meanwhile is not taken, and the end
// screen, interrupted, runs its whole course afterwards. A break still ends the program.
TEST(TermSession, ATerminalTooSmallSaysSoAndHoldsTheProgramsTime) {
  const std::string say = "make the terminal at least 80x25";
  auto only_the_line = [&say](const TermRun& run) {
    std::vector<std::string> shown;
    for (const std::string& line : run.Lines()) {
      if (line.find_first_not_of(' ') != std::string::npos) shown.push_back(line);
    }
    return shown.size() == 1 && shown[0].find(say) != std::string::npos;
  };
  {
    TermRun run("TermSessionSmallBreak", "COLORTERM=truecolor SDL_AUDIODRIVER=dummy", "", 60, 20);
    ASSERT_TRUE(TmuxPane::WaitFor([&] { return only_the_line(run); }, 10)) << run.pane->Text();
    run.pane->Keys({"C-c"});
    ASSERT_TRUE(run.Ended(10)) << run.pane->Text();
    EXPECT_EQ(run.ExitCode(), 255);
    ExpectTerminalAsItWas(run);
  }
  const std::vector<std::string> first =
      ScreenLines(FirstScreenRun("TermSessionSmallHeadless"), "001");
  TermRun run("TermSessionSmall", "COLORTERM=truecolor SDL_AUDIODRIVER=dummy",
              "--trace \"$F/trace.jsonl\"", 60, 20);
  ASSERT_TRUE(TmuxPane::WaitFor([&] { return only_the_line(run); }, 10)) << run.pane->Text();
  run.pane->Keys({"1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run.pane->Resize(kColumns, kRows);
  // The key typed while it did not fit was not taken: the first menu asks still.
  ASSERT_TRUE(run.Shows(first, 10)) << run.pane->Text();
  for (const char* key : {"1", "1", "1", "4"}) run.pane->Keys({key});
  std::this_thread::sleep_for(std::chrono::seconds(2));
  run.pane->Keys({"Space"});
  ASSERT_TRUE(TmuxPane::WaitFor(
      [&] { return run.pane->Text().find("Loader by:") != std::string::npos; }, 10))
      << run.pane->Text();
  // Two seconds into the end screen, held for three.
  const auto began = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  run.pane->Resize(60, 20);
  ASSERT_TRUE(TmuxPane::WaitFor([&] { return only_the_line(run); }, 5)) << run.pane->Text();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(only_the_line(run)) << run.pane->Text();
  run.pane->Resize(kColumns, kRows);
  ASSERT_TRUE(run.Ended(20));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(run.ExitCode(), 0);
  // The end screen's 8.3 s of its own, and the 3 s it stood still.
  EXPECT_GT(took.count(), 8.3 + 3 - 0.5);
  // Its colour cycle ran to its end, white.
  const std::vector<JsonObject> trace = ReadTrace(run.folder + "/trace.jsonl");
  ASSERT_FALSE(trace.empty());
  std::vector<double> last_rgb;
  for (const JsonObject& event : trace) {
    if (event.at("ev").text == "dac" && event.at("i").Int() == 3) last_rgb = event.at("rgb").array;
  }
  EXPECT_EQ(last_rgb, (std::vector<double>{63, 63, 63}));
}

// A break (Ctrl+C) and SIGTERM end the program with the terminal as it was.
TEST(TermSession, ABreakAndSigtermLeaveTheTerminalAsItWas) {
  const std::vector<std::string> first =
      ScreenLines(FirstScreenRun("TermSessionBreakHeadless"), "001");
  {
    TermRun run("TermSessionBreak", "COLORTERM=truecolor");
    ASSERT_TRUE(run.Shows(first, 10)) << run.pane->Text();
    run.pane->Keys({"C-c"});
    ASSERT_TRUE(run.Ended(10));
    EXPECT_EQ(run.ExitCode(), 255);
    ExpectTerminalAsItWas(run);
  }
  {
    TermRun run("TermSessionTerm", "COLORTERM=truecolor");
    ASSERT_TRUE(run.Shows(first, 10)) << run.pane->Text();
    ::kill(run.Pid(), SIGTERM);
    ASSERT_TRUE(run.Ended(10));
    EXPECT_EQ(run.ExitCode(), 128 + SIGTERM);
    ExpectTerminalAsItWas(run);
  }
}

// Without 24-bit colour the cells take the nearest of the terminal's 256, or 16, colours.
TEST(TermSession, WithoutTrueColourTheNearestOf256Or16) {
  struct Case {
    const char* name;
    const char* environment;
    std::uint32_t (*as_sent)(std::uint32_t);
  };
  const Case cases[] = {
      {"TermSession256", "-u COLORTERM TERM=screen-256color",
       [](std::uint32_t rgb) { return kIndexed | hosts::term::Nearest256(rgb); }},
      {"TermSession16", "-u COLORTERM TERM=screen",
       [](std::uint32_t rgb) { return kIndexed | hosts::term::Nearest16(rgb); }},
  };
  const std::string headless = FirstScreenRun("TermSessionColoursHeadless");
  for (const Case& c : cases) {
    TermRun run(c.name, c.environment);
    ASSERT_TRUE(run.Shows(ScreenLines(headless, "001"), 10)) << run.pane->Text();
    ExpectAttributeColours(run.pane->Styled(), ScreenAttributes(headless, "001"), c.as_sent,
                           c.name);
    run.pane->Keys({"C-c"});
    ASSERT_TRUE(run.Ended(10));
  }
}

}  // namespace
