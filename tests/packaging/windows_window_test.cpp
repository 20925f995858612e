// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader.exe from the Windows zip under wine, on an X server of the test's own: its window
// shows the picture as vorn-capture renders it, and the whole show runs to its end; its lines
// reach whoever started it.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "packaging/packaging_support.h"
#include "packaging/wine_support.h"
#include "support/window_fixture.h"

namespace {

using WindowsWindow = WindowTest;

std::string WindowsLoader() {
  return vorn_test::UnpackedZip().folder + "/vorn-loader.exe";
}

TEST_F(WindowsWindow, ShowsThePictureAndRunsTheWholeShowToItsEnd) {
  if (!vorn_test::UnpackedZip().skip.empty()) GTEST_SKIP() << vorn_test::UnpackedZip().skip;
  const std::optional<vorn_test::Image> frame = vorn_test::ReferenceFrame("windows-window-frame");
  ASSERT_TRUE(frame);
  const std::string folder = vorn_test::FreshDirectory("windows-window");
  auto loader = StartLoader(folder, vorn_test::WineCommand({WindowsLoader(), "--exit-at-end"}),
                            vorn_test::UnderWineOnDisplay(folder));
  const std::string window = WaitForWindow(*loader);
  ASSERT_FALSE(window.empty()) << loader->Err();
  // Wine maps the window before the program takes keys: keys typed at once are lost.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  for (const std::string& key : vorn_test::kSetupKeyNames) {
    Type({key});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // The picture, faded in.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  const std::optional<vorn_test::Image> shot = Screenshot("root", folder + "/shot.png");
  ASSERT_TRUE(shot);
  const vorn_test::PanelMatch match = MatchPanel(*shot, vorn_test::kOpenedWindow, *frame);
  EXPECT_GT(match.compared, 10000);
  EXPECT_GT(match.matching, match.compared * 95 / 100)
      << match.matching << " of " << match.compared << " (" << folder << "/shot.png)";
  // Any key ends the show; the end screen follows, then the program ends with 0 (and with
  // --exit-at-end, the window with it).
  Type({"space"});
  EXPECT_EQ(loader->Wait(60), std::optional<int>(0)) << loader->Err();
  EXPECT_NE(loader->Err().find("no audio device"), std::string::npos) << loader->Err();
}

TEST(WindowsLoader, WritesItsLinesWhereItWasStarted) {
  if (!vorn_test::UnpackedZip().skip.empty()) GTEST_SKIP() << vorn_test::UnpackedZip().skip;
  const std::string folder = vorn_test::FreshDirectory("windows-loader-lines");
  const vorn_test::ProcessResult version =
      vorn_test::RunUnderWine({WindowsLoader(), "--version"}, folder, vorn_test::UnderWine());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, vorn_test::VersionText("vorn-loader"));
  const vorn_test::ProcessResult refused =
      vorn_test::RunUnderWine({WindowsLoader(), "--scale", "0"}, folder, vorn_test::UnderWine());
  EXPECT_EQ(refused.exit_code, vorn_test::kRefused);
  EXPECT_NE(refused.err.find("vorn-loader: --scale"), std::string::npos) << refused.err;
}

}  // namespace
