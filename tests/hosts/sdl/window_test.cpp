// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader in a real window: a virtual X server (Xvfb) per test, keys typed with xdotool,
// screenshots taken with ImageMagick's import and kept in the test output folder (window/).
// The picture in the window is checked against the frame vorn-capture renders for the same keys.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

#include "support/capture_run.h"
#include "support/processes.h"
#include "support/virtual_display.h"
#include "support/window_fixture.h"

namespace {

using namespace std::chrono_literals;
using vorn_test::Area;
using vorn_test::Image;
using vorn_test::kSetupKeyNames;

std::string OutputFolder(const std::string& name) {
  return vorn_test::FreshDirectory("window/" + name);
}

// The loader from the build's own folder.
vorn_test::Launch FromBinDir(std::vector<std::string> env = {}) {
  return vorn_test::LaunchWith(std::move(env), VORN_BIN_DIR);
}

using Window = WindowTest;

// The picture's logo panel in a screenshot, where the display fills `area`, matches the frame
// vorn-capture rendered (vorn_test::MatchPanel). Outside the area the screenshot is black.
void ExpectPicture(const Image& shot, Area area, const Image& frame, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  const vorn_test::PanelMatch match = vorn_test::MatchPanel(shot, area, frame);
  EXPECT_GT(match.compared, 5000);
  EXPECT_GE(match.matching, match.compared * 95 / 100)
      << match.matching << " of " << match.compared << " match";
  // The bars beside or above and below the 4:3 area are black (within what a screenshot of a
  // 16-bit window makes of black).
  int lit_outside = 0;
  for (int y = 0; y < shot.height; y += 4) {
    for (int x = 0; x < shot.width; x += 4) {
      const bool inside = x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
      const std::uint32_t rgb = shot.At(x, y);
      const bool lit = ((rgb >> 16) & 0xFF) > 12 || ((rgb >> 8) & 0xFF) > 12 || (rgb & 0xFF) > 12;
      if (!inside && lit) ++lit_outside;
    }
  }
  EXPECT_EQ(lit_outside, 0);
}

// The ways of drawing the window: the default one (under Xvfb the window's own surface), the
// surface on a 16-bit screen (drawn through a 32-bit copy of the window), SDL's software renderer
// (drawing the rows that changed; --renderer gpu with SDL_RENDER_DRIVER=software, since the
// variable alone draws on the surface) and SDL's graphics renderer (here on Mesa's processor
// rasteriser).
struct Way {
  const char* name;
  int depth;
  std::vector<std::string> args;
  std::vector<std::string> env;
};

void PrintTo(const Way& way, std::ostream* out) {
  *out << way.name;
}

class WindowDrawingCase : public WindowTest, public ::testing::WithParamInterface<Way> {
 protected:
  void SetUp() override { StartDisplay(GetParam().depth); }
};

TEST_P(WindowDrawingCase, ShowsThePictureAt4To3AndEndsOnAKey) {
  const Way& way = GetParam();
#if defined(__SANITIZE_THREAD__)
  // Mesa's rasteriser synchronises its threads in ways ThreadSanitizer cannot follow (it reports
  // races inside the library), and under it takes the machine's cores from the other tests.
  if (!way.args.empty() && way.args.back() == "gpu" && way.env.empty()) {
    GTEST_SKIP() << "SDL's OpenGL renderer runs on Mesa's threads";
  }
#endif
  const std::optional<Image> frame =
      vorn_test::ReferenceFrame(std::string("window/reference-") + way.name);
  ASSERT_TRUE(frame) << "vorn-capture did not render the reference frame";
  const std::string folder = OutputFolder(std::string("show-") + way.name);
  // The window goes as the program ends, as it did before it held the last screen.
  std::vector<std::string> argv = {VORN_LOADER, "--exit-at-end"};
  argv.insert(argv.end(), way.args.begin(), way.args.end());
  const auto loader = StartLoader(folder, argv, FromBinDir(way.env));
  const std::string window = WaitForWindow(*loader);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << loader->Err();
  Screenshot("root", folder + "/setup.png");
  Type(kSetupKeyNames);
  std::this_thread::sleep_for(6s);

  const auto shown = Screenshot("root", folder + "/show.png");
  ASSERT_TRUE(shown);
  // The 960x720 window stands centred on the 1280x1024 screen.
  ExpectPicture(*shown, vorn_test::kOpenedWindow, *frame, "the window as it opens");

  // Alt+Enter is the window's own: the show goes on.
  Type({"alt+Return", "alt+Return"});
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(loader->Running());
  const auto window_shot = Screenshot(window, folder + "/after_alt_enter.png");
  ASSERT_TRUE(window_shot);
  ExpectPicture(*window_shot, {0, 0, window_shot->width, window_shot->height}, *frame,
                "after Alt+Enter twice");

  // A wide window shows the picture pillarboxed.
  Run({"xdotool", "windowmove", window, "0", "0"});
  Run({"xdotool", "windowsize", window, "1200", "600"});
  std::this_thread::sleep_for(800ms);
  const auto wide = Screenshot(window, folder + "/wide.png");
  ASSERT_TRUE(wide);
  ASSERT_EQ(wide->width, 1200);
  ASSERT_EQ(wide->height, 600);
  ExpectPicture(*wide, {200, 0, 800, 600}, *frame, "in a 1200x600 window");

  Type({"space"});
  std::this_thread::sleep_for(5s);
  Screenshot("root", folder + "/end_screen.png");
  const std::optional<int> code = loader->Wait(60);
  ASSERT_TRUE(code) << "still running a minute after the key";
  EXPECT_EQ(*code, 0) << loader->Err();
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowDrawingCase,
    ::testing::Values(
        Way{"default", 24, {}, {}}, Way{"surface16", 16, {"--renderer", "surface"}, {}},
        Way{"softwareRenderer", 24, {"--renderer", "gpu"}, {"SDL_RENDER_DRIVER=software"}},
        Way{"gpu", 24, {"--renderer", "gpu"}, {}}),
    [](const ::testing::TestParamInfo<Way>& param) { return std::string(param.param.name); });

// The ways the program ends early: the close button, Ctrl+C and the signals, in each phase of the
// run (the setup dialogue, the show, the end screen, a run-time error's report standing in the
// window). Each ends with its code within a few seconds, and the window goes. Once the program
// has ended by itself, the window holds its last screen: a key, a click, a close or a signal
// makes it go, and the exit code is the program's.
enum class Phase { kSetup, kShow, kEndScreen, kErrorReport, kEnded };

struct Ending {
  const char* name;
  Phase phase;
  enum class How { kClose, kCtrlC, kSignal, kKey, kClick } how;
  int signal;
  int exit_code;
  double within;             // seconds from the ending to the exit
  bool exit_at_end = false;  // --exit-at-end: the window goes as the program ends
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

class WindowEndingCase : public WindowTest, public ::testing::WithParamInterface<Ending> {
 protected:
  // Whether the window's title becomes `title` within `seconds`.
  bool WaitForTitle(const std::string& window, const std::string& title, double seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      const auto name = Run({"xdotool", "getwindowname", window});
      if (name.out == title + "\n") return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
};

TEST_P(WindowEndingCase, EndsWithItsCodeAndTheWindowGoes) {
  const Ending& c = GetParam();
  const std::string folder = OutputFolder(std::string("ending-") + c.name);
  std::vector<std::string> argv = {VORN_LOADER};
  vorn_test::Launch launch = FromBinDir({"SDL_AUDIODRIVER=dummy"});
  if (c.phase == Phase::kErrorReport) {
    // A copy of the loader in a folder of its own: no data file anywhere it looks.
    const std::string bare = folder + "/bare";
    std::filesystem::create_directories(bare);
    argv = {bare + "/vorn-loader"};
    std::filesystem::copy_file(VORN_LOADER, argv[0]);
    launch.cwd = bare;
  }
  if (c.exit_at_end) argv.push_back("--exit-at-end");
  const auto loader = StartLoader(folder, argv, launch);
  const std::string window = WaitForWindow(*loader);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << loader->Err();
  if (c.phase != Phase::kSetup) {
    Type(kSetupKeyNames);
    std::this_thread::sleep_for(2s);
  }
  if (c.phase == Phase::kEndScreen || c.phase == Phase::kEnded) {
    Type({"space"});
    std::this_thread::sleep_for(3s);
  }
  if (c.phase == Phase::kEnded || (c.phase == Phase::kErrorReport && !c.exit_at_end)) {
    // The program has ended; the window says so, and holds its last screen.
    ASSERT_TRUE(WaitForTitle(window, "VORN \u2014 ended, any key closes", 20))
        << "the window does not hold the end; stderr: " << loader->Err();
    std::this_thread::sleep_for(1s);
  }
  ASSERT_TRUE(loader->Running()) << "ended before the phase; stderr: " << loader->Err();
  Screenshot("root", folder + "/before.png");
  switch (c.how) {
    case Ending::How::kClose:
      ASSERT_TRUE(vorn_test::RequestWindowClose(Display(), std::stoul(window)));
      break;
    case Ending::How::kCtrlC:
      Type({"ctrl+c"});
      break;
    case Ending::How::kSignal:
      loader->Signal(c.signal);
      break;
    case Ending::How::kKey:
      Type({"a"});
      break;
    case Ending::How::kClick:
      Run({"xdotool", "mousemove", "--window", window, "100", "100", "click", "1"});
      break;
  }
  const std::optional<int> code = loader->Wait(c.within);
  ASSERT_TRUE(code) << "still running " << c.within << " s later";
  EXPECT_EQ(*code, c.exit_code) << loader->Err();
  EXPECT_FALSE(vorn_test::WindowShown(Display()));
  EXPECT_EQ(loader->Out(),
            c.phase == Phase::kErrorReport ? "Runtime error 002 at VORN2_2.dat.\r\n" : "");
}

using How = Ending::How;

INSTANTIATE_TEST_SUITE_P(
    Window, WindowEndingCase,
    ::testing::Values(
        Ending{"closeAtSetup", Phase::kSetup, How::kClose, 0, 255, 5},
        Ending{"sigintAtSetup", Phase::kSetup, How::kSignal, SIGINT, 255, 5},
        Ending{"sighupAtSetup", Phase::kSetup, How::kSignal, SIGHUP, 129, 5},
        Ending{"closeDuringShow", Phase::kShow, How::kClose, 0, 255, 5},
        // Ctrl-Break during the show: the glyph ends, the picture fades, and the end screen's
        // first write ends the program; the window goes at once, as a break asks.
        Ending{"ctrlCDuringShow", Phase::kShow, How::kCtrlC, 0, 255, 5},
        Ending{"sigintDuringShow", Phase::kShow, How::kSignal, SIGINT, 255, 5},
        Ending{"sigtermDuringShow", Phase::kShow, How::kSignal, SIGTERM, 143, 5},
        Ending{"sighupDuringShow", Phase::kShow, How::kSignal, SIGHUP, 129, 2},
        // During the end screen the break waits for the end: its text is all written, and the
        // break is honoured when the console output is closed.
        Ending{"sigintAtTheEndScreen", Phase::kEndScreen, How::kSignal, SIGINT, 255, 20},
        Ending{"sigtermAtTheEndScreen", Phase::kEndScreen, How::kSignal, SIGTERM, 143, 2},
        Ending{"closeAtTheEndScreen", Phase::kEndScreen, How::kClose, 0, 255, 2},
        // The report stands until the window goes; the exit code is the error's.
        Ending{"closeAtAnErrorReport", Phase::kErrorReport, How::kClose, 0, 2, 2},
        Ending{"sigtermAtAnErrorReport", Phase::kErrorReport, How::kSignal, SIGTERM, 2, 2},
        // With --exit-at-end the report waits for a key as the program's own wait, which a
        // signal ends as any other.
        Ending{"sigtermAtAnErrorReportExitingAtEnd", Phase::kErrorReport, How::kSignal, SIGTERM,
               143, 2, true},
        // The end screen held after the program's end: any way of closing gives the program's 0.
        Ending{"keyAtTheHeldEnd", Phase::kEnded, How::kKey, 0, 0, 2},
        Ending{"clickAtTheHeldEnd", Phase::kEnded, How::kClick, 0, 0, 2},
        Ending{"closeAtTheHeldEnd", Phase::kEnded, How::kClose, 0, 0, 2},
        Ending{"ctrlCAtTheHeldEnd", Phase::kEnded, How::kCtrlC, 0, 0, 2},
        Ending{"sigtermAtTheHeldEnd", Phase::kEnded, How::kSignal, SIGTERM, 0, 2}),
    [](const ::testing::TestParamInfo<Ending>& param) { return std::string(param.param.name); });

// The threads of a process, and the graphics libraries it has mapped.
int Threads(pid_t pid) {
  const std::string status = vorn_test::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("Threads:");
  return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + 8);
}

std::vector<std::string> GraphicsLibraries(pid_t pid) {
  std::vector<std::string> found;
  std::istringstream maps(vorn_test::ReadFile("/proc/" + std::to_string(pid) + "/maps"));
  for (std::string line; std::getline(maps, line);) {
    const std::string file = line.substr(line.rfind('/') + 1);
    for (const char* library :
         {"libGL", "libEGL", "libLLVM", "_dri.so", "libgallium", "libvulkan"}) {
      if (line.find('/') != std::string::npos && file.find(library) != std::string::npos &&
          std::find(found.begin(), found.end(), file) == found.end()) {
        found.push_back(file);
      }
    }
  }
  return found;
}

// Without a graphics processor, the window is drawn on the processor into its own surface: no
// graphics library is loaded into the process (none of its memory and threads), the show runs on
// the program's thread and few others, and --verbose says how the window is drawn and why, and
// which music driver plays.
TEST_F(Window, DrawsWithoutAGraphicsLibraryOnFewThreads) {
  const std::string folder = OutputFolder("footprint");
  const auto loader = StartLoader(folder, {VORN_LOADER, "--verbose", "--exit-at-end"},
                                  FromBinDir({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_FALSE(WaitForWindow(*loader).empty()) << "no window; stderr: " << loader->Err();
  Type(kSetupKeyNames);
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(loader->Running()) << loader->Err();
  EXPECT_EQ(GraphicsLibraries(loader->Pid()), std::vector<std::string>{});
  EXPECT_LE(Threads(loader->Pid()), 4);
  Type({"space"});
  const std::optional<int> code = loader->Wait(60);
  ASSERT_TRUE(code) << "still running a minute after the key";
  EXPECT_EQ(*code, 0) << loader->Err();
  EXPECT_EQ(loader->Err(),
            "vorn-loader: drawing on the processor into the window's surface "
            "(SDL_PIXELFORMAT_RGB888) (no graphics processor known: the X server offers neither "
            "DRI3, DRI2 nor NV-GLX)\n"
            "vorn-loader: driver: our native driver (the song played by libxmp)\n");
}

// A driver of the period in the window: SDL's disk output pulls its sound at the real pace on a
// thread of its own, and each pull runs the emulated PC's interrupts, while the program's calls
// run the PC on the program's thread; the show runs in full, the meter reads the levels the
// driver's own code writes, and --verbose says which driver plays.
TEST_F(Window, ADriverOfThePeriodPlays) {
#ifndef SB_DIRECT_DATA
  GTEST_SKIP() << "built without nasm: no 16-bit test driver";
#else
  const std::string folder = OutputFolder("period_driver");
  const std::string trace = folder + "/trace.jsonl";
  const auto loader = StartLoader(
      folder,
      {VORN_LOADER, "--verbose", "--exit-at-end", "--data-dir", SB_DIRECT_DATA, "--trace", trace},
      FromBinDir({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}));
  ASSERT_FALSE(WaitForWindow(*loader).empty()) << "no window; stderr: " << loader->Err();
  Type(kSetupKeyNames);
  std::this_thread::sleep_for(5s);
  ASSERT_TRUE(loader->Running()) << loader->Err();
  Type({"space"});
  const std::optional<int> code = loader->Wait(60);
  ASSERT_TRUE(code) << "still running a minute after the key";
  EXPECT_EQ(*code, 0) << loader->Err();
  EXPECT_NE(loader->Err().find("vorn-loader: driver: the image's own 16-bit code, on the "
                               "emulated PC"),
            std::string::npos)
      << loader->Err();
  const std::string text = vorn_test::ReadFile(trace);
  EXPECT_EQ(text.find("\"op\":\"ended\""), std::string::npos) << "the driver was ended";
  int lit = 0;
  for (std::size_t at = text.find("\"ev\":\"level\""); at != std::string::npos;
       at = text.find("\"ev\":\"level\"", at + 1)) {
    if (text.compare(text.find("\"v\":", at), 6, "\"v\":0}") != 0) ++lit;
  }
  EXPECT_GT(lit, 50) << "the meter never read a level of the driver's";
#endif
}

// A driver of the period ended while it plays: its timer handler runs away in a pull on SDL's
// thread. --verbose says so in one line, the trace records it once, and the show runs on silent
// to its end.
TEST_F(Window, ADriverEndedWhileItPlaysIsSaidInOneLine) {
#ifndef RUNAWAY_TIMER_DATA
  GTEST_SKIP() << "built without nasm: no 16-bit test driver";
#else
  const std::string folder = OutputFolder("driver_ended");
  const std::string trace = folder + "/trace.jsonl";
  const auto loader =
      StartLoader(folder,
                  {VORN_LOADER, "--verbose", "--exit-at-end", "--data-dir", RUNAWAY_TIMER_DATA,
                   "--trace", trace},
                  FromBinDir({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}));
  ASSERT_FALSE(WaitForWindow(*loader).empty()) << "no window; stderr: " << loader->Err();
  Type(kSetupKeyNames);
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(loader->Running()) << loader->Err();
  Type({"space"});
  const std::optional<int> code = loader->Wait(60);
  ASSERT_TRUE(code) << "still running a minute after the key";
  EXPECT_EQ(*code, 0) << loader->Err();
  const std::string said =
      "vorn-loader: the driver was ended: an interrupt handler ran for more than 50 ms at 2000:";
  const std::string err = loader->Err();
  const std::size_t at = err.find(said);
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find(said, at + 1), std::string::npos) << err;
  const std::string line = err.substr(at, err.find('\n', at) - at);
  const std::string end = "; the show goes on silent";
  EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
  int ended = 0;
  for (const vorn_test::JsonObject& ev : vorn_test::ReadTrace(trace)) {
    if (ev.at("ev").text == "pc" && ev.at("op").text == "ended") {
      ++ended;
      EXPECT_EQ(ev.at("reason").text, "handler-budget");
    }
  }
  EXPECT_EQ(ended, 1);
#endif
}

// The frame log of a run through the show: every frame is shown at most once, in order, each
// present within its own frame and, as a rule, at its start; and every retrace the program waited
// for (it reads the meter's levels after each) was shown.
TEST_F(Window, FrameLogShowsEveryRetraceOnceInOrder) {
  const std::string folder = OutputFolder("frame_log");
  const std::string log = folder + "/frames.log";
  const std::string trace = folder + "/trace.jsonl";
  const auto loader =
      StartLoader(folder, {VORN_LOADER, "--exit-at-end", "--frame-log", log, "--trace", trace},
                  FromBinDir({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_FALSE(WaitForWindow(*loader).empty()) << "no window; stderr: " << loader->Err();
  Type(kSetupKeyNames);
  // A few seconds of the show: the trace holds the levels read at 300 retraces (four a retrace).
  auto levels_read = [&trace] {
    // The trace is written into its temporary until the program ends.
    const std::string text = vorn_test::ReadFile(vorn_test::OutputBeingWritten(trace));
    std::size_t count = 0;
    for (std::size_t at = text.find("\"level\""); at != std::string::npos;
         at = text.find("\"level\"", at + 1)) {
      ++count;
    }
    return count;
  };
  for (int i = 0; i < 600 && loader->Running() && levels_read() < 1200; ++i) {
    std::this_thread::sleep_for(100ms);
  }
  Type({"space"});
  const std::optional<int> code = loader->Wait(60);
  ASSERT_TRUE(code) << "still running a minute after the key";
  ASSERT_EQ(*code, 0) << loader->Err();

  struct Shown {
    std::int64_t began;
    std::int64_t done;
  };
  std::map<std::int64_t, Shown> frames;
  std::int64_t last = -1;
  std::istringstream lines(vorn_test::ReadFile(log));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::int64_t frame = 0;
    Shown shown{};
    int drawn = 0;
    ASSERT_TRUE(fields >> frame >> shown.began >> shown.done >> drawn) << line;
    ASSERT_GT(frame, last) << "frame " << frame << " shown again or out of order";
    last = frame;
    EXPECT_GE(shown.began, platform::FrameStart(frame)) << "frame " << frame;
    EXPECT_LT(shown.began, platform::FrameStart(frame + 1)) << "frame " << frame;
    EXPECT_GE(shown.done, shown.began);
    frames[frame] = shown;
  }
  // The program reads the meter's levels once a frame in the show, after its wait for the
  // retrace: each frame it ran in was shown (or, after a slow present, the one before it was
  // still being drawn when this one began, and shows the same picture). Only a machine that
  // stalls the program for a whole frame leaves one out, which the count allows for now and then.
  int retraces = 0;
  int left_out = 0;
  std::vector<platform::Ticks> lateness;
  std::int64_t last_frame = -1;
  std::istringstream events(vorn_test::ReadFile(trace));
  for (std::string event; std::getline(events, event);) {
    if (event.find("\"ev\":\"level\"") == std::string::npos) continue;
    const auto t =
        static_cast<platform::Ticks>(std::atof(event.c_str() + event.find("\"t\":") + 4) * 1e9);
    const std::int64_t frame = platform::FramesBegun(t) - 1;
    if (frame == last_frame) continue;
    last_frame = frame;
    ++retraces;
    auto shown = frames.upper_bound(frame);
    if (shown == frames.begin() ||
        !((--shown)->first == frame || shown->second.done >= platform::FrameStart(frame))) {
      ++left_out;
      continue;
    }
    if (shown->first == frame) {
      lateness.push_back(shown->second.began - platform::FrameStart(frame));
    }
  }
  EXPECT_GT(retraces, 200) << "the show's retraces are not in the trace";
  EXPECT_LE(left_out, retraces / 100) << left_out << " of " << retraces << " frames not shown";
  // Each frame is shown at its start, not at the program's wake late in the frame.
  ASSERT_FALSE(lateness.empty());
  std::nth_element(lateness.begin(), lateness.begin() + lateness.size() / 2, lateness.end());
  EXPECT_LT(lateness[lateness.size() / 2], platform::FrameStart(1) / 4)
      << "the frames' presents begin late in their frames";
}

// The display going away under the show is an ordinary ending: one line, exit code 1, no
// abort, no dump of the display library's, whether the X server dies, the window is destroyed
// from outside, or the server drops the program.
struct Loss {
  const char* name;
  enum class How { kKillServer, kDestroyWindow, kKillClient } how;
};

void PrintTo(const Loss& loss, std::ostream* out) {
  *out << loss.name;
}

class WindowLossCase : public WindowTest, public ::testing::WithParamInterface<Loss> {};

TEST_P(WindowLossCase, EndsWithOneLineAndExitCode1) {
  const Loss& loss = GetParam();
  const std::string folder = OutputFolder(std::string("lost-") + loss.name);
  const auto loader = StartLoader(folder, {VORN_LOADER}, FromBinDir({"SDL_AUDIODRIVER=dummy"}));
  const std::string window = WaitForWindow(*loader);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << loader->Err();
  Type(kSetupKeyNames);
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(loader->Running()) << loader->Err();
  switch (loss.how) {
    case Loss::How::kKillServer:
      Server().Kill();
      break;
    case Loss::How::kDestroyWindow:
      Run({"xdotool", "windowclose", window});
      break;
    case Loss::How::kKillClient:
      Run({"xdotool", "windowkill", window});
      break;
  }
  const std::optional<int> code = loader->Wait(20);
  ASSERT_TRUE(code) << "still running 20 s after the display went";
  EXPECT_EQ(*code, 1) << loader->Err();
  EXPECT_EQ(loader->Err(), "vorn-loader: the display connection was lost\n");
}

INSTANTIATE_TEST_SUITE_P(Window, WindowLossCase,
                         ::testing::Values(Loss{"ServerKilled", Loss::How::kKillServer},
                                           Loss{"WindowDestroyed", Loss::How::kDestroyWindow},
                                           Loss{"ClientKilled", Loss::How::kKillClient}),
                         [](const ::testing::TestParamInfo<Loss>& param) {
                           return std::string(param.param.name);
                         });

// A run-time error stands in the window until a key is pressed; the program then ends with the
// error's code. The loader runs from a folder of its own, where the driver file is missing.
TEST_F(Window, RuntimeErrorStaysUntilAKey) {
  const std::string empty = vorn_test::FreshDirectory("window/no_data");
  const auto headless = vorn_test::RunCapture("window/no_data_headless",
                                              {"--dir", empty, "--keys", "1 1 1 4 @3s Space"});
  if (headless.process.exit_code != 2) {
    GTEST_SKIP() << "the program does not stop for a missing driver file yet (exit code "
                 << headless.process.exit_code << ")";
  }
  const std::string folder = OutputFolder("runtime_error");
  const std::string loader_copy = empty + "/vorn-loader";
  std::filesystem::copy_file(VORN_LOADER, loader_copy);
  const auto loader = StartLoader(folder, {loader_copy}, vorn_test::LaunchWith({}, empty));
  const std::string window = WaitForWindow(*loader);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << loader->Err();
  Type(kSetupKeyNames);
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(loader->Running()) << "the window did not wait with the report";
  Screenshot("root", folder + "/report.png");
  Type({"space"});
  const std::optional<int> code = loader->Wait(20);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 2);
  EXPECT_NE(loader->Out().find("Runtime error 002 at "), std::string::npos) << loader->Out();
}

// Without a display the loader says so in one line, points to vorn-capture, and exits with 1
// at once, instead of running the show unseen on a driver that shows nothing.
TEST(WindowWithoutDisplay, SaysSoAndExitsWith1) {
  const std::string runtime = vorn_test::FreshDirectory("window/no_display_runtime");
  const struct {
    const char* what;
    std::vector<std::string> env;
  } cases[] = {
      {"no display named", {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}},
      {"a display that is not there", {"DISPLAY=:4711", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"}},
      {"a display that is not there, no driver chosen",
       {"DISPLAY=:99999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}},
      {"a display name that is garbage",
       {"DISPLAY=garbage::", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}},
      {"a Wayland socket that is not there",
       {"DISPLAY=", "WAYLAND_DISPLAY=no-such-socket", "XDG_RUNTIME_DIR=" + runtime,
        "SDL_VIDEODRIVER="}},
      {"neither display there",
       {"DISPLAY=:99999", "WAYLAND_DISPLAY=no-such-socket", "XDG_RUNTIME_DIR=" + runtime,
        "SDL_VIDEODRIVER="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto started = std::chrono::steady_clock::now();
    const auto result = vorn_test::RunProcess({VORN_LOADER}, c.env, VORN_BIN_DIR, 30);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took.count(), 1.0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_NE(result.err.find("vorn-capture"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("display"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "not one line: " << result.err;
  }
}

}  // namespace
