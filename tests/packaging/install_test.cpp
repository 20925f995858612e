// SPDX-License-Identifier: GPL-2.0-or-later
// The build installed to a prefix (the packaging_install fixture), as a user meets it: both
// programs started from the root folder, the tree moved elsewhere, the loader's window on a
// virtual display, and the desktop entry, the metadata, the icons and the manual pages checked
// with the tools the desktop and Debian check them with.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "packaging/packaging_support.h"
#include "support/capture_run.h"
#include "support/processes.h"
#include "support/virtual_display.h"
#include "support/window_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace vorn_test;
namespace fs = std::filesystem;

const std::string kPrefix = VORN_TEST_PREFIX;
const std::string kAppId = VORN_APP_ID;

class Installed : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv("VORN_DATA_DIR"); }
};

// The installed tree where it was installed, and the same tree copied to another folder; the
// copy without its data stops as a program with no data does, so nothing it finds comes from
// where it was built or first installed.
TEST_F(Installed, CapturePlaysTheWholeShowFromTheRootFolderWhereverTheTreeIs) {
  const std::string moved = FreshDirectory("packaging/moved") + "/elsewhere";
  fs::copy(kPrefix, moved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const std::string stripped = FreshDirectory("packaging/stripped") + "/tree";
  fs::copy(kPrefix, stripped, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::remove_all(stripped + "/share/vorn");
  const std::string short_driver = FreshDirectory("packaging/short-driver");
  WriteFile(short_driver + "/VORN2_2.dat", {1, 2, 3});

  struct Case {
    std::string what;
    std::string tree;
    std::vector<std::string> env;
    int exit_code;
    std::string out;
  };
  const Case cases[] = {
      {"installed", kPrefix, {}, 0, ""},
      {"moved", moved, {}, 0, ""},
      {"moved without its data", stripped, {}, 2, "Runtime error 002 at VORN2_2.dat.\r\n"},
      {"VORN_DATA_DIR first",
       moved,
       {"VORN_DATA_DIR=" + short_driver},
       100,
       "Runtime error 100 at VORN2_2.dat.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WholeRun run =
        RunWholeShow(c.tree + "/bin/vorn-capture", "packaging/run-" + c.what, c.env);
    EXPECT_EQ(run.process.exit_code, c.exit_code) << run.process.err;
    EXPECT_EQ(run.process.out, c.out);
    if (c.exit_code == 0) {
      EXPECT_EQ(run.song_error, 0);
    }
  }
  const ProcessResult version = RunProcess({moved + "/bin/vorn-loader", "--version"}, {}, "/");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, VersionText("vorn-loader"));
}

// Under a prefix other than /usr the show's programs are with the other programs, in bin/,
// where a PATH looks; there is no games/.
TEST_F(Installed, TheProgramsAreInBinUnderAnotherPrefix) {
  for (const char* program : {"vorn-loader", "vorn-term", "vorn-capture"}) {
    EXPECT_TRUE(fs::is_regular_file(kPrefix + "/bin/" + program)) << program;
  }
  EXPECT_FALSE(fs::exists(kPrefix + "/games"));
}

// The installed loader in a window on a virtual display, started from the root folder.
class InstalledWindow : public WindowTest {
 protected:
  void SetUp() override {
    ::unsetenv("VORN_DATA_DIR");
    WindowTest::SetUp();
  }
};

TEST_F(InstalledWindow, LoaderShowsThePictureAndItsIconFromTheRootFolder) {
  const std::optional<Image> frame = ReferenceFrame("packaging/reference");
  ASSERT_TRUE(frame) << "vorn-capture did not render the reference frame";
  const std::string folder = FreshDirectory("packaging/loader");
  const auto started = StartLoader(folder, {kPrefix + "/bin/vorn-loader"}, LaunchWith({}, "/"));
  Background& loader = *started;
  const std::string window = WaitForWindow(loader);
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << loader.Err();

  // The window carries the installed 64-pixel icon.
  const WindowIcon icon = IconOfWindow(Display(), std::stoul(window));
  const std::optional<Image> png =
      ReadPngRgba(kPrefix + "/share/icons/hicolor/64x64/apps/" + kAppId + ".png");
  ASSERT_TRUE(png);
  ASSERT_EQ(icon.width, 64);
  ASSERT_EQ(icon.height, 64);
  ASSERT_EQ(icon.argb.size(), 64u * 64u);
  int different = 0;
  for (std::size_t i = 0; i < icon.argb.size(); ++i) {
    const std::uint8_t* p = &png->rgb[4 * i];
    const std::uint32_t argb = static_cast<std::uint32_t>(p[3]) << 24 |
                               static_cast<std::uint32_t>(p[0]) << 16 |
                               static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    if (p[3] != 0 && icon.argb[i] != argb) ++different;
  }
  EXPECT_EQ(different, 0);

  Type(kSetupKeyNames);
  std::this_thread::sleep_for(6s);
  const std::string shot_path = folder + "/show.png";
  const std::optional<Image> shot = Screenshot("root", shot_path);
  ASSERT_TRUE(shot);
  const PanelMatch match = MatchPanel(*shot, kOpenedWindow, *frame);
  EXPECT_GE(match.compared, 1000);
  EXPECT_GE(match.matching, match.compared * 95 / 100)
      << "see " << shot_path << "; stdout: " << loader.Out();
  EXPECT_TRUE(loader.Running()) << loader.Err();
  loader.Signal(SIGTERM);
  EXPECT_EQ(loader.Wait(10), 128 + SIGTERM);
}

TEST_F(Installed, DesktopEntryAndMetadataValidate) {
  for (const char* tool : {"desktop-file-validate", "appstreamcli"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::string desktop = kPrefix + "/share/applications/" + kAppId + ".desktop";
  const std::string metainfo = kPrefix + "/share/metainfo/" + kAppId + ".metainfo.xml";
  const ProcessResult entry = RunProcess({"desktop-file-validate", desktop});
  EXPECT_EQ(entry.exit_code, 0) << entry.out << entry.err;
  EXPECT_EQ(entry.out.find("error"), std::string::npos) << entry.out;
  for (const std::vector<std::string>& check :
       {std::vector<std::string>{"appstreamcli", "validate", "--no-net", metainfo},
        std::vector<std::string>{"appstreamcli", "validate-tree", "--no-net", kPrefix}}) {
    const ProcessResult result = RunProcess(check);
    EXPECT_EQ(result.exit_code, 0) << check[1] << ": " << result.out << result.err;
  }
  // The release the metadata announces is the one the programs say they are.
  const std::string text = ReadFile(metainfo);
  EXPECT_NE(text.find("<release version=\"" VORN_VERSION "\""), std::string::npos);
  const std::string entry_text = ReadFile(desktop);
  // One main category, so that menus list the show once.
  EXPECT_NE(entry_text.find("\nCategories=Game;Amusement;\n"), std::string::npos);
  EXPECT_EQ(RunProcess({"desktop-file-validate", desktop}).out, "");
  // The metadata names the programs of the show's package, which the capture runner is not.
  EXPECT_NE(text.find("<binary>vorn-loader</binary>"), std::string::npos);
  EXPECT_NE(text.find("<binary>vorn-term</binary>"), std::string::npos);
  EXPECT_EQ(text.find("vorn-capture"), std::string::npos);
  EXPECT_NE(entry_text.find("Icon=" + kAppId), std::string::npos);
}

TEST_F(Installed, IconsHaveTheirSizesAndTheScalableOneDrawsTheSame) {
  std::istringstream sizes(VORN_ICON_SIZES);
  for (int size = 0; sizes >> size;) {
    SCOPED_TRACE(size);
    const std::string n = std::to_string(size);
    const std::optional<Image> icon =
        ReadPngRgba(kPrefix + "/share/icons/hicolor/" + n + "x" + n + "/apps/" + kAppId + ".png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, size);
    EXPECT_EQ(icon->height, size);
    const auto alpha = [&](int x, int y) { return icon->rgb[4 * (y * size + x) + 3]; };
    EXPECT_EQ(alpha(0, 0), 0) << "a corner is transparent";
    EXPECT_EQ(alpha(size / 2, size / 2), 255) << "the middle is opaque";
  }
  if (!OnPath("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
  const std::string drawn = FreshDirectory("packaging/svg") + "/256.png";
  const ProcessResult render =
      RunProcess({"rsvg-convert", "-w", "256", "-h", "256", "-o", drawn,
                  kPrefix + "/share/icons/hicolor/scalable/apps/" + kAppId + ".svg"});
  ASSERT_EQ(render.exit_code, 0) << render.err;
  const std::optional<Image> svg = ReadPngRgba(drawn);
  const std::optional<Image> png =
      ReadPngRgba(kPrefix + "/share/icons/hicolor/256x256/apps/" + kAppId + ".png");
  ASSERT_TRUE(svg && png);
  ASSERT_EQ(svg->rgb.size(), png->rgb.size());
  double difference = 0;
  for (std::size_t i = 0; i < svg->rgb.size(); ++i) {
    difference += std::abs(static_cast<int>(svg->rgb[i]) - static_cast<int>(png->rgb[i]));
  }
  // The same shapes and colours, drawn by two renderers: they differ in edges and gradients'
  // steps only.
  EXPECT_LT(difference / static_cast<double>(svg->rgb.size()), 10.0);
}

// The options and the window's keys a program's --help names.
std::set<std::string> NamesInHelp(const std::string& help) {
  std::set<std::string> names;
  const std::regex option("--[a-z][a-z-]*[a-z]");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it) {
    names.insert(it->str());
  }
  const std::size_t keys = help.find("Keys of the window");
  if (keys != std::string::npos) {
    std::istringstream lines(help.substr(keys));
    std::string line;
    std::getline(lines, line);
    // A key stands two columns in; its description may go on in lines further in.
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
      if (line.size() > 2 && line[2] == ' ') continue;
      std::istringstream words(line);
      std::string key;
      words >> key;
      names.insert(key);
    }
  }
  return names;
}

TEST_F(Installed, ManualPagesRenderWithoutWarningsAndNameEveryOptionAndKey) {
  if (!OnPath("man")) GTEST_SKIP() << "man is not installed";
  struct Case {
    std::string page;
    std::string program;
  };
  const Case cases[] = {
      {"/share/man/man6/vorn-loader.6.gz", "/bin/vorn-loader"},
      {"/share/man/man6/vorn-term.6.gz", "/bin/vorn-term"},
      {"/share/man/man1/vorn-capture.1.gz", "/bin/vorn-capture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const ProcessResult page =
        RunProcess({"man", "--warnings", "-l", kPrefix + c.page},
                   {"MANWIDTH=80", "LC_ALL=C.UTF-8", "MAN_KEEP_FORMATTING="});
    EXPECT_EQ(page.exit_code, 0);
    EXPECT_EQ(page.err, "");
    for (const char* section :
         {"NAME", "SYNOPSIS", "OPTIONS", "KEYS", "FILES", "ENVIRONMENT", "EXIT STATUS"}) {
      EXPECT_NE(page.out.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
    }
    // Joined lines, so that a name broken at the end of a line is still found.
    std::string text = std::regex_replace(page.out, std::regex("‐\n *"), "");
    text = std::regex_replace(text, std::regex("\\s+"), " ");
    const ProcessResult help = RunProcess({kPrefix + c.program, "--help"}, {}, "/");
    ASSERT_EQ(help.exit_code, 0);
    for (const std::string& name : NamesInHelp(help.out)) {
      EXPECT_NE(text.find(name), std::string::npos) << name << " is not in the page";
    }
  }
}

}  // namespace
