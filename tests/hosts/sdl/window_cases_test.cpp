// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader in a real window under a virtual X server (Xvfb), driven by xdotool: the machine
// without sound or with a sound device that goes away, the data files found only beside the
// executable, a read-only current folder, and floods and repeats of keys. Skipped without Xvfb,
// xdotool and ImageMagick's import.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/data_cases.h"
#include "support/virtual_display.h"
#include "support/window_fixture.h"

namespace {

using namespace std::chrono_literals;

// The green in the level meter's box of a screenshot of the whole screen (the 960x720 window
// centred on the 1280x1024 screen shows each picture pixel as 3 x 3.6 screen pixels); -1
// without one.
int MeterGreen(const std::optional<vorn_test::Image>& shot) {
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

class WindowMachineCase : public WindowTest, public ::testing::WithParamInterface<Machine> {};

// The show runs in full and ends with 0 after a key; the level meter moves with the music even
// when nothing sounds.
TEST_P(WindowMachineCase, TheShowRunsInFull) {
  const Machine& c = GetParam();
  const std::string out = vorn_test::FreshDirectory(std::string("hardening/machine-") + c.name);
  std::vector<std::string> env;
  if (c.audio_driver) env.push_back(std::string("SDL_AUDIODRIVER=") + c.audio_driver);
  vorn_test::Launch launch;
  // The window goes as the program ends, as it did before it held the last screen.
  std::vector<std::string> argv = {VORN_LOADER, "--exit-at-end"};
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
        argv.insert(argv.end(), {VORN_LOADER, "--exit-at-end"});
      }
      break;
  }
  const auto before = folder.empty() ? 0
                                     : std::distance(std::filesystem::directory_iterator(folder),
                                                     std::filesystem::directory_iterator());
  launch.env = env;
  const auto loader = StartLoader(out, argv, launch);
  vorn_test::Background& run = *loader;
  const std::string window = WaitForWindow(run);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << run.Err();
  Type(vorn_test::kSetupKeyNames);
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
    green.push_back(MeterGreen(Screenshot("root", out + "/meter-" + std::to_string(i) + ".png")));
    if (green.front() != green.back() && i >= 5) break;
    std::this_thread::sleep_for(150ms);
  }
  ASSERT_TRUE(run.Running()) << "the show ended by itself; stderr: " << run.Err();
  Type({"space"});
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

// --- Floods of keys -----------------------------------------------------------------------------

using WindowKeyFlood = WindowTest;

// Two thousand keys typed as fast as the display server takes them during the show: the show
// ends, the keys the buffer cannot hold are dropped, and the program ends normally.
TEST_F(WindowKeyFlood, EndsTheShowAndNothingElse) {
  const std::string out = vorn_test::FreshDirectory("hardening/window-flood");
  const auto run = StartLoader(out, {VORN_LOADER, "--exit-at-end"},
                               vorn_test::LaunchWith({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_FALSE(WaitForWindow(*run).empty()) << run->Err();
  Type(vorn_test::kSetupKeyNames);
  std::this_thread::sleep_for(2s);
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += static_cast<char>('a' + i % 26);
  const auto typed = Run({"xdotool", "type", "--delay", "0", flood});
  EXPECT_EQ(typed.exit_code, 0) << typed.err;
  const std::optional<int> code = run->Wait(30);
  ASSERT_TRUE(code) << "still running 30 s after the flood";
  EXPECT_EQ(*code, 0) << run->Err();
}

// The processor key held down from the dialogue to the end: its repeats, left over from the
// dialogue, end the show after the first glyph, and the program ends normally.
TEST_F(WindowKeyFlood, AKeyHeldThroughTheShow) {
  const std::string out = vorn_test::FreshDirectory("hardening/window-held");
  const auto run = StartLoader(out, {VORN_LOADER, "--exit-at-end"},
                               vorn_test::LaunchWith({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_FALSE(WaitForWindow(*run).empty()) << run->Err();
  Type({"1", "1", "1"});
  Run({"xdotool", "keydown", "4"});
  const std::optional<int> code = run->Wait(30);
  Run({"xdotool", "keyup", "4"});
  ASSERT_TRUE(code) << "still running 30 s after the key went down";
  EXPECT_EQ(*code, 0) << run->Err();
}

}  // namespace
