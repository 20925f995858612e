// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader in a real window under a virtual X server (Xvfb), driven by xdotool: signals and
// the close button in the phases the window's own tests leave out, the machine without sound
// or with a sound device that goes away, the data files found only beside the executable, a
// read-only current folder, and floods and repeats of keys. Skipped without Xvfb and xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/data_cases.h"
#include "support/virtual_display.h"

namespace {

using namespace std::chrono_literals;

class WindowCase {
 protected:
  // False (after a skip or a failure) when the display cannot be had.
  bool StartDisplay() {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!vorn_test::OnPath(tool)) {
        skip_ = std::string(tool) + " is not installed";
        return false;
      }
    }
    display_.emplace();
    return display_->Ready();
  }
  const std::string& Display() const { return display_->Name(); }

  // The green in the level meter's box of a screenshot of the whole screen (the 960x720
  // window centred on the 1280x1024 screen shows each picture pixel as 3 x 3.6 screen pixels).
  int MeterGreen(const std::string& path) {
    vorn_test::OnDisplay(Display(), {"import", "-window", "root", "PNG24:" + path});
    const auto shot = vorn_test::ReadPng(path);
    if (!shot || shot->width != 1280 || shot->height != 1024) return -1;
    int green = 0;
    for (int y = 132; y <= 147; ++y) {
      for (int x = 236; x <= 258; ++x) {
        const std::uint32_t rgb = shot->At(160 + x * 3 + 1, 152 + (y * 36 + 18) / 10);
        if (((rgb >> 8) & 0xFF) > 0x80 && (rgb >> 16) < 0x40) ++green;
      }
    }
    return green;
  }

  std::string skip_;
  std::optional<vorn_test::VirtualDisplay> display_;
};

#define START_DISPLAY_OR_SKIP()                  \
  do {                                           \
    if (!StartDisplay()) {                       \
      if (!skip_.empty()) GTEST_SKIP() << skip_; \
      FAIL() << "Xvfb did not start";            \
    }                                            \
  } while (false)

// --- Signals and the close button -------------------------------------------------------------

enum class Phase { kShow, kEndScreen, kErrorReport };
enum class How { kSignal, kClose };

struct Ending {
  const char* name;
  Phase phase;
  How how;
  int signal;
  int exit_code;
  double within;  // seconds from the signal or the close to the exit
};

void PrintTo(const Ending& c, std::ostream* os) {
  *os << c.name;
}

class WindowEndingCase : public WindowCase, public ::testing::TestWithParam<Ending> {};

TEST_P(WindowEndingCase, EndsWithItsCodeAndTheWindowGoes) {
  START_DISPLAY_OR_SKIP();
  const Ending& c = GetParam();
  const std::string out = vorn_test::FreshDirectory(std::string("hardening/window-") + c.name);
  vorn_test::Launch launch;
  launch.env = vorn_test::WindowEnvironment(Display(), {"SDL_AUDIODRIVER=dummy"});
  std::string loader = VORN_LOADER;
  if (c.phase == Phase::kErrorReport) {
    // A copy of the loader in a folder of its own: no data file anywhere it looks.
    const std::string bare = out + "/bare";
    std::filesystem::create_directories(bare);
    loader = bare + "/vorn-loader";
    std::filesystem::copy_file(VORN_LOADER, loader);
    launch.cwd = bare;
  }
  vorn_test::Background run({loader}, out, launch);
  const std::string window = vorn_test::WaitForWindow(Display(), run);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << run.Err();
  vorn_test::TypeKeys(Display(), {"1", "1", "1", "4"});
  std::this_thread::sleep_for(2s);
  if (c.phase == Phase::kEndScreen) {
    vorn_test::TypeKeys(Display(), {"space"});
    std::this_thread::sleep_for(3s);
  }
  ASSERT_TRUE(run.Running()) << "ended before the phase; stderr: " << run.Err();
  if (c.how == How::kSignal) {
    run.Signal(c.signal);
  } else {
    ASSERT_TRUE(vorn_test::RequestWindowClose(Display(), std::stoul(window)));
  }
  const std::optional<int> code = run.Wait(c.within);
  ASSERT_TRUE(code) << "still running " << c.within << " s later";
  EXPECT_EQ(*code, c.exit_code) << run.Err();
  EXPECT_FALSE(vorn_test::WindowShown(Display()));
  EXPECT_EQ(run.Out(),
            c.phase == Phase::kErrorReport ? "Runtime error 002 at VORN2_2.dat.\r\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, WindowEndingCase,
    ::testing::Values(
        // Ctrl-Break during the show: the glyph ends, the picture fades, and the end screen's
        // first write ends the program.
        Ending{"showSigint", Phase::kShow, How::kSignal, SIGINT, 255, 5},
        Ending{"showSighup", Phase::kShow, How::kSignal, SIGHUP, 129, 2},
        // During the end screen the break waits for the end: its text is all written, and the
        // break is honoured when the console output is closed.
        Ending{"endScreenSigint", Phase::kEndScreen, How::kSignal, SIGINT, 255, 20},
        Ending{"endScreenSigterm", Phase::kEndScreen, How::kSignal, SIGTERM, 143, 2},
        Ending{"endScreenClose", Phase::kEndScreen, How::kClose, 0, 255, 2},
        Ending{"errorReportClose", Phase::kErrorReport, How::kClose, 0, 2, 2},
        Ending{"errorReportSigterm", Phase::kErrorReport, How::kSignal, SIGTERM, 143, 2}),
    [](const ::testing::TestParamInfo<Ending>& p) { return std::string(p.param.name); });

// --- The machine ---------------------------------------------------------------------------------

enum class Setting {
  kNormal,
  kNoDevice,
  kDeviceVanishes,
  kMuted,
  kBesideExecutable,
  kReadOnlyFolder
};

struct Machine {
  const char* name;
  Setting setting;
  const char* audio_driver;
};

void PrintTo(const Machine& c, std::ostream* os) {
  *os << c.name;
}

class WindowMachineCase : public WindowCase, public ::testing::TestWithParam<Machine> {};

// The show runs in full and ends with 0 after a key; the level meter moves with the music even
// when nothing sounds.
TEST_P(WindowMachineCase, TheShowRunsInFull) {
  START_DISPLAY_OR_SKIP();
  const Machine& c = GetParam();
  const std::string out = vorn_test::FreshDirectory(std::string("hardening/machine-") + c.name);
  std::vector<std::string> env;
  if (c.audio_driver) env.push_back(std::string("SDL_AUDIODRIVER=") + c.audio_driver);
  vorn_test::Launch launch;
  std::vector<std::string> argv = {VORN_LOADER};
  const std::string disk = out + "/device.raw";
  // The disk device writes the sound at the real pace, 192000 bytes a second; writes fail once
  // it holds 3 seconds' worth, and SDL takes the device for gone.
  constexpr long kDeviceBytes = 3 * 192000;
  std::string folder;
  switch (c.setting) {
    case Setting::kNormal:
    case Setting::kNoDevice:
      break;
    case Setting::kDeviceVanishes:
      env.push_back("SDL_DISKAUDIOFILE=" + disk);
      launch.file_size_limit = kDeviceBytes;
      break;
    case Setting::kMuted:
      // Muted, the device is paused and the music is pulled by the window's clock.
      env.push_back("SDL_DISKAUDIOFILE=" + disk);
      argv.push_back("--mute");
      break;
    case Setting::kBesideExecutable:
      // Started from an empty folder: only the folder of the executable has the data files.
      folder = out + "/elsewhere";
      std::filesystem::create_directories(folder);
      launch.cwd = folder;
      break;
    case Setting::kReadOnlyFolder:
      folder = vorn_test::DataFolder(std::string("hardening/machine-") + c.name + "-data",
                                     vorn_test::FileShape::Of(vorn_test::ShippedDriverFile()),
                                     vorn_test::FileShape::Of(vorn_test::ShippedSong()));
      ::chmod(folder.c_str(), 0555);
      launch.cwd = folder;
      if (vorn_test::CanDropPrivileges()) {
        argv = vorn_test::AsUnprivilegedUser();
        argv.push_back(VORN_LOADER);
      }
      break;
  }
  const auto before = folder.empty() ? 0
                                     : std::distance(std::filesystem::directory_iterator(folder),
                                                     std::filesystem::directory_iterator());
  launch.env = vorn_test::WindowEnvironment(Display(), env);
  vorn_test::Background run(argv, out, launch);
  const std::string window = vorn_test::WaitForWindow(Display(), run);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << run.Err();
  vorn_test::TypeKeys(Display(), {"1", "1", "1", "4"});
  std::this_thread::sleep_for(c.setting == Setting::kDeviceVanishes ? 5s : 2s);
  if (c.setting == Setting::kDeviceVanishes) {
    // The device is gone by now: its file holds no more than the limit allowed.
    std::error_code ec;
    EXPECT_EQ(static_cast<long>(std::filesystem::file_size(disk, ec)), kDeviceBytes);
  }
  // The meter moves with the music; screenshots are taken until it is seen to move (a slow
  // machine, or a sanitizer, may take a few seconds more to reach the show).
  std::vector<int> green;
  for (int i = 0; i < 60; ++i) {
    green.push_back(MeterGreen(out + "/meter-" + std::to_string(i) + ".png"));
    if (green.front() != green.back() && i >= 5) break;
    std::this_thread::sleep_for(150ms);
  }
  ASSERT_TRUE(run.Running()) << "the show ended by itself; stderr: " << run.Err();
  vorn_test::TypeKeys(Display(), {"space"});
  const std::optional<int> code = run.Wait(30);
  ASSERT_TRUE(code) << "still running 30 s after the key";
  EXPECT_EQ(*code, 0) << run.Err();
  EXPECT_EQ(run.Out(), "");
  ASSERT_GE(*std::min_element(green.begin(), green.end()), 0) << "no screenshot";
  EXPECT_NE(*std::min_element(green.begin(), green.end()),
            *std::max_element(green.begin(), green.end()))
      << "the meter stood still";
  if (c.setting == Setting::kReadOnlyFolder) {
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              before)
        << "the program wrote into its current folder";
    ::chmod(folder.c_str(), 0755);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, WindowMachineCase,
    ::testing::Values(Machine{"dummyAudio", Setting::kNormal, "dummy"},
                      Machine{"noAudioDevice", Setting::kNoDevice, "no-such-device"},
                      // SDL keeps pulling a device that went away, at the pace it had.
                      Machine{"deviceVanishes", Setting::kDeviceVanishes, "disk"},
                      Machine{"mutedDevice", Setting::kMuted, "disk"},
                      Machine{"besideExecutable", Setting::kBesideExecutable, "dummy"},
                      Machine{"readOnlyFolder", Setting::kReadOnlyFolder, "dummy"}),
    [](const ::testing::TestParamInfo<Machine>& p) { return std::string(p.param.name); });

// --- Floods of keys
// ---------------------------------------------------------------------------------

class WindowKeysCase : public WindowCase, public ::testing::Test {};

// Two thousand keys typed as fast as the display server takes them during the show: the show
// ends, the keys the buffer cannot hold are dropped, and the program ends normally.
TEST_F(WindowKeysCase, AFloodOfKeysEndsTheShowAndNothingElse) {
  START_DISPLAY_OR_SKIP();
  const std::string out = vorn_test::FreshDirectory("hardening/window-flood");
  vorn_test::Launch launch;
  launch.env = vorn_test::WindowEnvironment(Display(), {"SDL_AUDIODRIVER=dummy"});
  vorn_test::Background run({VORN_LOADER}, out, launch);
  ASSERT_FALSE(vorn_test::WaitForWindow(Display(), run).empty()) << run.Err();
  vorn_test::TypeKeys(Display(), {"1", "1", "1", "4"});
  std::this_thread::sleep_for(2s);
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += static_cast<char>('a' + i % 26);
  const auto typed = vorn_test::OnDisplay(Display(), {"xdotool", "type", "--delay", "0", flood});
  EXPECT_EQ(typed.exit_code, 0) << typed.err;
  const std::optional<int> code = run.Wait(30);
  ASSERT_TRUE(code) << "still running 30 s after the flood";
  EXPECT_EQ(*code, 0) << run.Err();
}

// The processor key held down from the dialogue to the end: its repeats, left over from the
// dialogue, end the show after the first glyph, and the program ends normally.
TEST_F(WindowKeysCase, AKeyHeldThroughTheShow) {
  START_DISPLAY_OR_SKIP();
  const std::string out = vorn_test::FreshDirectory("hardening/window-held");
  vorn_test::Launch launch;
  launch.env = vorn_test::WindowEnvironment(Display(), {"SDL_AUDIODRIVER=dummy"});
  vorn_test::Background run({VORN_LOADER}, out, launch);
  ASSERT_FALSE(vorn_test::WaitForWindow(Display(), run).empty()) << run.Err();
  vorn_test::TypeKeys(Display(), {"1", "1", "1"});
  vorn_test::OnDisplay(Display(), {"xdotool", "keydown", "4"});
  const std::optional<int> code = run.Wait(30);
  vorn_test::OnDisplay(Display(), {"xdotool", "keyup", "4"});
  ASSERT_TRUE(code) << "still running 30 s after the key went down";
  EXPECT_EQ(*code, 0) << run.Err();
}

}  // namespace
