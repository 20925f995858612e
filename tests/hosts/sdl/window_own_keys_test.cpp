// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader's own keys and options in a real window under a virtual X server (Xvfb), driven
// by xdotool: the screenshot (Ctrl+F5), the pause (Alt+Pause) and the mute (Ctrl+F8) during the
// show, which goes on after each; the window's size, the data folder and the volume chosen on
// the command line, and the one line said when there is no sound. What the program did is read from
// its trace, what was heard from SDL's disk output, which writes the sound to a file at the real
// pace. Skipped without Xvfb, xdotool and ImageMagick's import.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/echo.h"
#include "support/capture_run.h"
#include "support/processes.h"
#include "support/virtual_display.h"
#include "support/window_fixture.h"

namespace {

using namespace std::chrono_literals;
using vorn_test::Image;

std::size_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::size_t>(size);
}

// The size of the trace so far: it is written into its temporary until the program ends.
std::size_t TraceSize(const std::string& path) {
  const std::string temporary = vorn_test::OutputBeingWritten(path);
  return FileSize(temporary.empty() ? path : temporary);
}

// Waits until the trace at `path` holds `text` (it is written as the program goes, into its
// temporary until the program ends).
bool WaitForText(const std::string& path, const std::string& text, double seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    const std::string temporary = vorn_test::OutputBeingWritten(path);
    const std::string written = vorn_test::ReadFile(temporary.empty() ? path : temporary);
    if (written.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Whether the sound written from byte `from` to byte `to` of the disk output is all silence.
bool Silent(const std::string& sound, std::size_t from, std::size_t to) {
  const std::string bytes = vorn_test::ReadFile(sound);
  to = std::min(to, bytes.size());
  return std::all_of(bytes.begin() + static_cast<long>(std::min(from, to)),
                     bytes.begin() + static_cast<long>(to), [](char c) { return c == 0; });
}

// The sound heard over the next second, as [from, to) in the disk output: what was written
// after a short settling (what the device held already), until a second later.
std::pair<std::size_t, std::size_t> NextSecond(const std::string& sound) {
  std::this_thread::sleep_for(300ms);
  const std::size_t from = FileSize(sound);
  std::this_thread::sleep_for(1s);
  return {from, FileSize(sound)};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// A screenshot as standard error names it: the display at its own size, and its 4:3 copy.
struct Shot {
  std::string raw;
  std::string copy;
};

// The screenshots saved so far, as stderr names them ("... screenshot saved as PATH, and at 4:3
// as PATH").
std::vector<Shot> Shots(const vorn_test::Background& loader) {
  std::vector<Shot> shots;
  const std::string said = "screenshot saved as ";
  const std::string copy = ", and at 4:3 as ";
  for (const std::string& line : Lines(loader.Err())) {
    const std::size_t at = line.find(said);
    const std::size_t copy_at = line.find(copy);
    if (line.rfind("vorn-loader: ", 0) != 0 || at == std::string::npos ||
        copy_at == std::string::npos) {
      continue;
    }
    shots.push_back({line.substr(at + said.size(), copy_at - at - said.size()),
                     line.substr(copy_at + copy.size())});
  }
  return shots;
}

std::vector<std::string> Screenshots(const vorn_test::Background& loader) {
  std::vector<std::string> paths;
  for (const Shot& shot : Shots(loader)) paths.push_back(shot.raw);
  return paths;
}

// The 4:3 copy beside a screenshot: 1280x960 of the 320x200 picture, 1440x1080 of the 720x400
// text screen, each of its pixels the picture's pixel under it.
void ExpectFourByThreeCopy(const Shot& shot) {
  SCOPED_TRACE(shot.copy);
  const std::optional<Image> raw = vorn_test::ReadPng(shot.raw);
  const std::optional<Image> copy = vorn_test::ReadPng(shot.copy);
  ASSERT_TRUE(raw && copy);
  EXPECT_EQ(std::filesystem::path(shot.copy).parent_path(),
            std::filesystem::path(shot.raw).parent_path());
  ASSERT_EQ(copy->width, raw->width == 320 ? 1280 : 1440);
  ASSERT_EQ(copy->height, copy->width * 3 / 4);
  EXPECT_EQ(std::filesystem::path(shot.copy).filename().string(),
            std::filesystem::path(shot.raw).stem().string() + "-" + std::to_string(copy->width) +
                "x" + std::to_string(copy->height) + ".png");
  int different = 0;
  for (int y = 0; y < copy->height; ++y) {
    for (int x = 0; x < copy->width; ++x) {
      if (copy->At(x, y) != raw->At(x * raw->width / copy->width, y * raw->height / copy->height)) {
        ++different;
      }
    }
  }
  EXPECT_EQ(different, 0);
}

// The picture's logo panel, which stands still once the picture has faded in, as in the frame
// vorn-capture renders: the share of its pixels that are the same.
double SamePanel(const Image& a, const Image& b) {
  int same = 0;
  int all = 0;
  for (int y = 11; y < 166; ++y) {
    for (int x = 21; x < 273; ++x) {
      ++all;
      same += a.At(x, y) == b.At(x, y) ? 1 : 0;
    }
  }
  return static_cast<double>(same) / all;
}

bool SameImage(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// Events of the trace between the first switch to mode 19 and the next switch back.
std::vector<vorn_test::JsonObject> ShowEvents(const std::vector<vorn_test::JsonObject>& trace) {
  std::vector<vorn_test::JsonObject> show;
  bool in_show = false;
  for (const auto& event : trace) {
    if (event.at("ev").text == "mode") {
      if (in_show) break;
      in_show = event.at("mode").Int() == 19;
    }
    if (in_show) show.push_back(event);
  }
  return show;
}

class WindowOwnKeys : public WindowTest {
 protected:
  std::string WindowName(const std::string& window) {
    const auto name = Run({"xdotool", "getwindowname", window});
    return name.out.substr(0, name.out.find('\n'));
  }

  // Ctrl+F5, and the screenshot the window saved.
  std::optional<Image> SavedScreenshot(vorn_test::Background& loader) {
    const std::size_t before = Screenshots(loader).size();
    Run({"xdotool", "key", "ctrl+F5"});
    for (int i = 0; i < 100 && Screenshots(loader).size() == before; ++i) {
      std::this_thread::sleep_for(100ms);
    }
    const auto taken = Screenshots(loader);
    if (taken.size() == before) return std::nullopt;
    return vorn_test::ReadPng(taken.back());
  }
};

using vorn_test::kSetupKeyNames;

// Started muted; then Ctrl+F8, Ctrl+F5, Alt+Pause twice and Ctrl+F8 during the show. None of
// them reaches the program: the show goes on after each, and the program reads only the setup
// dialogue's keys.
TEST_F(WindowOwnKeys, ScreenshotPauseAndMuteLeaveTheShowGoingOn) {
  const std::optional<Image> frame = vorn_test::ReferenceFrame("window/own_keys_reference");
  ASSERT_TRUE(frame) << "vorn-capture did not render the reference frame";
  const std::string out = vorn_test::FreshDirectory("window/own_keys");
  const std::string pictures = out + "/pictures";
  std::filesystem::create_directories(pictures);
  const std::string trace = out + "/trace.jsonl";
  const std::string sound = out + "/sound.raw";
  const auto started = StartLoader(
      out, {VORN_LOADER, "--mute", "--exit-at-end", "--trace", trace},
      vorn_test::LaunchWith(
          {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound, "XDG_PICTURES_DIR=" + pictures},
          out));
  vorn_test::Background& loader = *started;
  const std::string window = WaitForWindow(loader);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << loader.Err();
  EXPECT_EQ(WindowName(window), "VORN (muted)");
  Type(kSetupKeyNames);
  ASSERT_TRUE(WaitForText(trace, R"("ev":"mode","mode":19)", 60)) << loader.Err();
  std::this_thread::sleep_for(1500ms);

  // Muted from the start: silence while the music plays, and the title says so; Ctrl+F8 lets
  // it be heard.
  const auto muted = NextSecond(sound);
  EXPECT_GT(muted.second, muted.first) << "nothing written to the sound device";
  EXPECT_TRUE(Silent(sound, muted.first, muted.second)) << "--mute was heard";
  Type({"ctrl+F8"});
  EXPECT_EQ(WindowName(window), "VORN");
  const auto heard = NextSecond(sound);
  EXPECT_FALSE(Silent(sound, heard.first, heard.second)) << "nothing heard after Ctrl+F8";

  // Ctrl+F5: the picture as displayed, at its own size, in the pictures folder.
  const std::optional<Image> shot = SavedScreenshot(loader);
  ASSERT_TRUE(shot) << "no screenshot; stderr: " << loader.Err();
  EXPECT_EQ(shot->width, 320);
  EXPECT_EQ(shot->height, 200);
  EXPECT_GE(SamePanel(*shot, *frame), 0.99) << "the screenshot does not show the picture";
  const std::filesystem::path saved = Screenshots(loader).back();
  EXPECT_EQ(saved.parent_path(), std::filesystem::path(pictures));
  ExpectFourByThreeCopy(Shots(loader).back());
  EXPECT_TRUE(std::regex_match(saved.filename().string(),
                               std::regex(R"(vorn-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png)")))
      << saved;

  // Alt+Pause: the title says so; time stands still: the picture (its scroller and meter), the
  // trace (a retrace writes the meter's palette entries) and the music.
  Type({"alt+Pause"});
  const auto pause_began = std::chrono::steady_clock::now();
  EXPECT_EQ(WindowName(window), "VORN (paused)");
  const std::optional<Image> paused = SavedScreenshot(loader);
  const std::size_t trace_paused = TraceSize(trace);
  const auto held = NextSecond(sound);
  const std::optional<Image> still_paused = SavedScreenshot(loader);
  ASSERT_TRUE(paused && still_paused);
  EXPECT_TRUE(SameImage(*paused, *still_paused)) << "the picture moved during the pause";
  EXPECT_EQ(TraceSize(trace), trace_paused) << "the program went on during the pause";
  EXPECT_TRUE(Silent(sound, held.first, held.second)) << "the music went on during the pause";
  ASSERT_TRUE(loader.Running()) << loader.Err();

  // Alt+Pause again: all of it goes on.
  Type({"alt+Pause"});
  const std::chrono::duration<double> paused_for = std::chrono::steady_clock::now() - pause_began;
  EXPECT_EQ(WindowName(window), "VORN");
  const auto again = NextSecond(sound);
  const std::optional<Image> going_on = SavedScreenshot(loader);
  ASSERT_TRUE(going_on);
  EXPECT_FALSE(SameImage(*going_on, *still_paused)) << "the picture stood still after the pause";
  EXPECT_GT(TraceSize(trace), trace_paused) << "the program stood still after the pause";
  EXPECT_FALSE(Silent(sound, again.first, again.second)) << "no music after the pause";

  // Ctrl+F8 once more: muted again.
  Type({"ctrl+F8"});
  EXPECT_EQ(WindowName(window), "VORN (muted)");
  const auto muted_again = NextSecond(sound);
  EXPECT_TRUE(Silent(sound, muted_again.first, muted_again.second)) << "heard after Ctrl+F8";

  ASSERT_TRUE(loader.Running()) << "the show ended before its key; stderr: " << loader.Err();
  Type({"space"});
  const std::optional<int> code = loader.Wait(30);
  ASSERT_TRUE(code) << "still running 30 s after the key";
  EXPECT_EQ(*code, 0) << loader.Err();

  // The program read the setup's four keys and nothing else, and its time ran on through the
  // show without a gap: the pause held the retraces back instead of letting them pass unseen.
  const auto events = vorn_test::ReadTrace(trace);
  std::vector<long> keys;
  for (const auto& event : events) {
    if (event.at("ev").text == "key") keys.push_back(event.at("v").Int());
  }
  EXPECT_EQ(keys, (std::vector<long>{'1', '1', '1', '4'}));
  const auto show = ShowEvents(events);
  ASSERT_GT(show.size(), 1000u);
  double widest = 0;
  for (std::size_t i = 1; i < show.size(); ++i) {
    widest = std::max(widest, show[i].at("t").number - show[i - 1].at("t").number);
  }
  // The pause stood for over a second. A loaded machine (or a sanitizer) may stall the program
  // for a few frames, or a few tenths of a second; time let through by the pause would be a gap
  // as long as the pause.
  EXPECT_LT(widest, paused_for.count() / 2)
      << "the program's time jumped during the show (paused for " << paused_for.count() << " s)";

  // Standard error has a line for each screenshot and nothing else.
  EXPECT_EQ(Screenshots(loader).size(), 4u);
  EXPECT_EQ(Lines(loader.Err()).size(), 4u) << loader.Err();
  EXPECT_EQ(loader.Out(), "");
}

// Ctrl+F5 puts its shots in the pictures folder that user-dirs.dirs names; without that file in
// ~/Pictures; where the folder cannot be written, down the same list to the current folder, and
// the line says so. (user-dirs.dirs is read at each shot; the first menu stands meanwhile.)
TEST_F(WindowOwnKeys, ScreenshotsGoToThePicturesFolderOrFallBack) {
  const std::string out = vorn_test::FreshDirectory("window/pictures");
  const std::string home = out + "/home";
  const std::string config = out + "/config";
  const std::string here = out + "/here";
  for (const std::string& folder : {home + "/Shots", home + "/Pictures", config, here}) {
    std::filesystem::create_directories(folder);
  }
  auto user_dirs = [&config](const std::string& pictures) {
    const std::string text =
        "# written by the test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_PICTURES_DIR=\"" +
        pictures + "\"\n";
    vorn_test::WriteFile(config + "/user-dirs.dirs",
                         std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  user_dirs("$HOME/Shots");
  const auto started =
      StartLoader(out, {VORN_LOADER},
                  vorn_test::LaunchWith({"SDL_AUDIODRIVER=dummy", "HOME=" + home,
                                         "XDG_CONFIG_HOME=" + config, "-XDG_PICTURES_DIR"},
                                        here));
  vorn_test::Background& loader = *started;
  const std::string window = WaitForWindow(loader);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << loader.Err();
  struct Step {
    const char* what;
    std::string folder;       // where the shot goes
    std::string passed_over;  // the folder said to be passed over, if any
  };
  const Step steps[] = {
      {"as user-dirs.dirs names it", home + "/Shots", ""},
      {"without user-dirs.dirs", home + "/Pictures", ""},
      {"past a folder that cannot be written", here, "/proc"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (&step == &steps[1]) std::filesystem::remove(config + "/user-dirs.dirs");
    if (&step == &steps[2]) {
      user_dirs("/proc");
      std::filesystem::remove_all(home + "/Pictures");
    }
    ASSERT_TRUE(SavedScreenshot(loader)) << loader.Err();
    const Shot shot = Shots(loader).back();
    EXPECT_EQ(std::filesystem::path(shot.raw).parent_path(), std::filesystem::path(step.folder));
    ExpectFourByThreeCopy(shot);
    const std::string line = Lines(loader.Err()).back();
    if (step.passed_over.empty()) {
      EXPECT_EQ(line.find("cannot write"), std::string::npos) << line;
    } else {
      EXPECT_EQ(line.rfind("vorn-loader: cannot write to " + step.passed_over + " (", 0), 0u)
          << line;
    }
  }
  ASSERT_TRUE(vorn_test::RequestWindowClose(Display(), std::stoul(window)));
  EXPECT_EQ(loader.Wait(10), 255);
}

// The end screen that the show leaves, as vorn-capture renders its last frame (the run's key
// at 3 s, as the window's below comes about then).
std::optional<Image> EndScreenFrame() {
  const std::vector<std::string> keys = {"--keys", "1 1 1 4 @3s Space"};
  const auto first = vorn_test::RunCapture("window/end_screen_length", keys);
  if (first.process.exit_code != 0) return std::nullopt;
  const long last = vorn_test::ReadSummary(first.out_dir).at("retraces").Int() - 1;
  std::vector<std::string> args = keys;
  args.insert(args.end(), {"--frames", std::to_string(last)});
  const auto run = vorn_test::RunCapture("window/end_screen_reference", args);
  if (run.process.exit_code != 0) return std::nullopt;
  return vorn_test::ReadFrame(run.out_dir, last);
}

// Once the program has ended, the window holds its last screen, the end screen in the colours
// the program left, and says so in its title; Ctrl+F5 (and Alt+Enter) work there and keep it,
// and a key closes the window with the program's exit code.
TEST_F(WindowOwnKeys, TheEndScreenStaysUntilAKeyAndAScreenshotTakesIt) {
  const std::optional<Image> frame = EndScreenFrame();
  ASSERT_TRUE(frame) << "vorn-capture did not render the end screen";
  ASSERT_EQ(frame->width, 720);
  const std::string out = vorn_test::FreshDirectory("window/end_screen");
  const auto started =
      StartLoader(out, {VORN_LOADER},
                  vorn_test::LaunchWith({"SDL_AUDIODRIVER=dummy", "XDG_PICTURES_DIR=" + out}, out));
  vorn_test::Background& loader = *started;
  const std::string window = WaitForWindow(loader);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << loader.Err();
  Type(kSetupKeyNames);
  std::this_thread::sleep_for(2s);
  Type({"space"});
  for (int i = 0; i < 200 && WindowName(window) != "VORN \u2014 ended, any key closes"; ++i) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(WindowName(window), "VORN \u2014 ended, any key closes") << loader.Err();
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(loader.Running()) << "the window went with the program";
  Screenshot("root", out + "/held.png");

  // The screenshot is the end screen as the program left it: the credit box in grey, the sites
  // in white, pixel for pixel the last frame (the cursor's cell aside, which blinks on).
  Type({"alt+Return", "alt+Return"});
  const std::optional<Image> shot = SavedScreenshot(loader);
  ASSERT_TRUE(shot) << "no screenshot; stderr: " << loader.Err();
  ASSERT_EQ(shot->width, 720);
  ASSERT_EQ(shot->height, 400);
  int different = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      const bool cursor_cell = y / 16 == 12 && x / 9 == 0;
      if (!cursor_cell && shot->At(x, y) != frame->At(x, y)) ++different;
    }
  }
  EXPECT_EQ(different, 0);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(loader.Running()) << "the window's own keys closed it";

  Type({"Return"});
  const std::optional<int> code = loader.Wait(5);
  ASSERT_TRUE(code) << "still there 5 s after the key";
  EXPECT_EQ(*code, 0) << loader.Err();
  EXPECT_FALSE(vorn_test::WindowShown(Display()));
}

// The window's settings file chooses the window's size, the mute and the answers; a wrong line
// is named and skipped; the command line wins (its answers, the Sound Blaster, over the file's
// PC speaker), and the answers run the dialogue straight to the picture, no key typed;
// --no-config leaves the file out.
TEST_F(WindowOwnKeys, TheSettingsFileChoosesAndTheCommandLineWins) {
  const std::optional<Image> frame = vorn_test::ReferenceFrame("window/settings_reference");
  ASSERT_TRUE(frame) << "vorn-capture did not render the reference frame";
  const std::string out = vorn_test::FreshDirectory("window/settings");
  std::filesystem::create_directories(out + "/vorn");
  const std::string conf = "window = 640x480\nmute = yes\ncolour = red\nanswers = 3,4\n";
  vorn_test::WriteFile(out + "/vorn/vorn-loader.conf",
                       std::vector<std::uint8_t>(conf.begin(), conf.end()));
  const std::string trace = out + "/trace.jsonl";
  const auto started =
      StartLoader(out, {VORN_LOADER, "--answers", "1,1,1,4", "--trace", trace},
                  vorn_test::LaunchWith({"SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + out}));
  vorn_test::Background& loader = *started;
  const std::string window = WaitForWindow(loader);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << loader.Err();
  const auto geometry = Run({"xdotool", "getwindowgeometry", "--shell", window});
  EXPECT_NE(geometry.out.find("WIDTH=640\nHEIGHT=480\n"), std::string::npos) << geometry.out;
  EXPECT_EQ(WindowName(window), "VORN (muted)");
  ASSERT_TRUE(WaitForText(trace, R"("ev":"mode","mode":19)", 30))
      << "the answers did not reach the picture; stderr: " << loader.Err();
  std::this_thread::sleep_for(4s);
  const std::optional<Image> shot = Screenshot("root", out + "/picture.png");
  ASSERT_TRUE(shot);
  // The 640x480 window stands centred on the 1280x1024 screen.
  const vorn_test::PanelMatch match = vorn_test::MatchPanel(*shot, {320, 272, 640, 480}, *frame);
  EXPECT_GT(match.compared, 1000);
  EXPECT_GE(match.matching, match.compared * 95 / 100);
  ASSERT_TRUE(vorn_test::RequestWindowClose(Display(), std::stoul(window)));
  EXPECT_EQ(loader.Wait(10), 255);
  EXPECT_EQ(Lines(loader.Err()),
            std::vector<std::string>{
                "vorn-loader: " + hosts::EchoPath(out + "/vorn/vorn-loader.conf") +
                ":3: 'colour' is not a setting (the settings: fullscreen, window, scale, volume, "
                "mute, audio-device, renderer, answers); the line is skipped"});
  bool sound_blaster = false;
  for (const auto& event : vorn_test::ReadTrace(trace)) {
    if (event.at("ev").text == "driver" && event.at("op").text == "ConfigureDriver") {
      sound_blaster = event.at("args").array.at(0) == 3;
    }
  }
  EXPECT_TRUE(sound_blaster) << "the file's answers won over the command line's";

  // Without the file: the window as it opens by default, and no line said.
  const auto plain =
      StartLoader(out, {VORN_LOADER, "--no-config"},
                  vorn_test::LaunchWith({"SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + out}));
  const std::string plain_window = WaitForWindow(*plain);
  ASSERT_FALSE(plain_window.empty()) << plain->Err();
  const auto opened = Run({"xdotool", "getwindowgeometry", "--shell", plain_window});
  EXPECT_NE(opened.out.find("WIDTH=960\nHEIGHT=720\n"), std::string::npos) << opened.out;
  EXPECT_EQ(WindowName(plain_window), "VORN");
  ASSERT_TRUE(vorn_test::RequestWindowClose(Display(), std::stoul(plain_window)));
  EXPECT_EQ(plain->Wait(10), 255);
  EXPECT_EQ(plain->Err(), "");
}

// The window's size, as the command line asks. (Fullscreen is left to the window manager, and
// the virtual display has none.)
struct WindowShape {
  const char* name;
  std::vector<std::string> args;
  int width;
  int height;
};

void PrintTo(const WindowShape& c, std::ostream* os) {
  *os << c.name;
}

class WindowShapeCase : public WindowOwnKeys, public ::testing::WithParamInterface<WindowShape> {};

TEST_P(WindowShapeCase, OpensAsAsked) {
  const WindowShape& c = GetParam();
  const std::string out = vorn_test::FreshDirectory(std::string("window/shape-") + c.name);
  std::vector<std::string> argv = {VORN_LOADER};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const auto started = StartLoader(out, argv, vorn_test::LaunchWith({"SDL_AUDIODRIVER=dummy"}));
  vorn_test::Background& loader = *started;
  const std::string window = WaitForWindow(loader);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << loader.Err();
  const auto geometry = Run({"xdotool", "getwindowgeometry", "--shell", window});
  EXPECT_NE(geometry.out.find("WIDTH=" + std::to_string(c.width) + "\n"), std::string::npos)
      << geometry.out;
  EXPECT_NE(geometry.out.find("HEIGHT=" + std::to_string(c.height) + "\n"), std::string::npos)
      << geometry.out;
  ASSERT_TRUE(vorn_test::RequestWindowClose(Display(), std::stoul(window)));
  const std::optional<int> code = loader.Wait(10);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255) << loader.Err();
}

INSTANTIATE_TEST_SUITE_P(Options, WindowShapeCase,
                         ::testing::Values(WindowShape{"default", {}, 960, 720},
                                           WindowShape{"window", {"--window", "640x480"}, 640, 480},
                                           WindowShape{"scale", {"--scale=1"}, 320, 240}),
                         [](const ::testing::TestParamInfo<WindowShape>& p) {
                           return std::string(p.param.name);
                         });

// --data-dir is looked in first, before the folder VORN_DATA_DIR names, the current folder and
// the executable's (here all without data files): the show runs with its music. With
// --volume 0 nothing is heard of it.
TEST_F(WindowOwnKeys, DataDirAndVolumeZero) {
  const std::string out = vorn_test::FreshDirectory("window/data_dir");
  const std::string bare = out + "/bare";
  std::filesystem::create_directories(bare);
  const std::string loader_copy = bare + "/vorn-loader";
  std::filesystem::copy_file(VORN_LOADER, loader_copy);
  const std::string trace = out + "/trace.jsonl";
  const std::string sound = out + "/sound.raw";
  const auto started = StartLoader(
      out,
      {loader_copy, "--data-dir", VORN_BIN_DIR, "--volume", "0", "--exit-at-end", "--trace", trace},
      vorn_test::LaunchWith(
          {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound, "VORN_DATA_DIR=" + bare}, bare));
  vorn_test::Background& loader = *started;
  ASSERT_FALSE(WaitForWindow(loader).empty()) << loader.Err();
  Type(kSetupKeyNames);
  ASSERT_TRUE(WaitForText(trace, R"("ev":"mode","mode":19)", 60)) << loader.Err();
  std::this_thread::sleep_for(1500ms);
  const auto quiet = NextSecond(sound);
  EXPECT_GT(quiet.second, quiet.first);
  EXPECT_TRUE(Silent(sound, quiet.first, quiet.second)) << "heard at --volume 0";
  Type({"space"});
  const std::optional<int> code = loader.Wait(30);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0) << loader.Err();
  EXPECT_EQ(loader.Out(), "");
  bool song_loaded = false;
  for (const auto& event : vorn_test::ReadTrace(trace)) {
    if (event.at("ev").text == "driver" && event.at("op").text == "LoadModule") {
      song_loaded = event.count("error") != 0 && event.at("error").Int() == 0;
    }
  }
  EXPECT_TRUE(song_loaded) << "the song was not loaded from --data-dir";
}

// No sound: exactly one line on standard error says so and why, and the show runs in full.
// ALSA is pointed at a card that is not there, so that its own messages would come.
struct NoSound {
  const char* name;
  std::vector<std::string> env;
  std::vector<std::string> args;
  const char* line;  // the regular expression the one line matches
};

void PrintTo(const NoSound& c, std::ostream* os) {
  *os << c.name;
}

class NoSoundCase : public WindowOwnKeys, public ::testing::WithParamInterface<NoSound> {};

TEST_P(NoSoundCase, SaysSoInOneLine) {
  const NoSound& c = GetParam();
  const std::string out = vorn_test::FreshDirectory(std::string("window/no_sound-") + c.name);
  const std::string trace = out + "/trace.jsonl";
  std::vector<std::string> argv = {VORN_LOADER, "--exit-at-end", "--trace", trace};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const auto started = StartLoader(out, argv, vorn_test::LaunchWith(c.env));
  vorn_test::Background& loader = *started;
  ASSERT_FALSE(WaitForWindow(loader).empty()) << loader.Err();
  Type(kSetupKeyNames);
  ASSERT_TRUE(WaitForText(trace, R"("ev":"mode","mode":19)", 60)) << loader.Err();
  std::this_thread::sleep_for(1s);
  Type({"space"});
  const std::optional<int> code = loader.Wait(30);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
  const std::vector<std::string> lines = Lines(loader.Err());
  ASSERT_EQ(lines.size(), 1u) << loader.Err();
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.line))) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Sound, NoSoundCase,
    ::testing::Values(
        NoSound{"noCard",
                {"SDL_AUDIODRIVER=alsa", "ALSA_CARD=no-such-card", "AUDIODEV="},
                {},
                R"(vorn-loader: no audio device \(.+\); the show runs silent)"},
        NoSound{"noOutput",
                {"SDL_AUDIODRIVER=no-such-output"},
                {},
                R"(vorn-loader: no audio device \(.*no-such-output.*\); the show runs silent)"},
        NoSound{"deviceNotThere",
                {"SDL_AUDIODRIVER=dummy"},
                {"--audio-device", "no such device"},
                R"(vorn-loader: no audio device \(no device named 'no such device'\); )"
                R"(the show runs silent)"}),
    [](const ::testing::TestParamInfo<NoSound>& p) { return std::string(p.param.name); });

}  // namespace
