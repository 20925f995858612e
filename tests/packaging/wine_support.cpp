// SPDX-License-Identifier: GPL-2.0-or-later
#include "packaging/wine_support.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

namespace vorn_test {

// Finds the unpacked Windows build, starts its programs under wine and compares the files two runs
// left behind. The build is looked up once, on the first call, and that answer is shared for the
// rest of the process; vorn-capture.exe in the folder decides, and exactly one of folder and skip
// is filled. A run goes from a Launch made by UnderWine or UnderWineOnDisplay through
// RunUnderWine, which puts wine in front of the command itself.
const WindowsBuild& UnpackedZip() {
  static const WindowsBuild build = [] {
    WindowsBuild found;
    const std::string folder =
        std::string(VORN_WINE_DIR) + "/unpacked/vorn-" + VORN_VERSION + "-windows-x64";
    if (FileExists(folder + "/vorn-capture.exe")) {
      found.folder = folder;
    } else if (!FileExists(VORN_WINDOWS_ZIP)) {
      found.skip =
          std::string("there is no ") + VORN_WINDOWS_ZIP + " (scripts/windows.sh makes it)";
    } else {
      found.skip = "wine is not installed here (scripts/setup.sh --windows-test installs it)";
    }
    return found;
  }();
  return build;
}

Launch UnderWine(std::vector<std::string> more, std::string cwd) {
  Launch launch;
  launch.env = {"WINEPREFIX=" + std::string(VORN_WINE_DIR) + "/prefix",
                "WINEARCH=win64",
                "WINEDEBUG=-all",
                "WINEDLLOVERRIDES=mscoree,mshtml=;winealsa.drv,winepulse.drv=d",
                "-DISPLAY",
                "-WAYLAND_DISPLAY"};
  launch.env.insert(launch.env.end(), more.begin(), more.end());
  launch.cwd = std::move(cwd);
  return launch;
}

Launch UnderWineOnDisplay(std::string cwd) {
  // The list now holds two WINEPREFIX entries, the window's after the common one, so the order in
  // which UnderWine appends matters. Dropping "-DISPLAY" lets the program see the test's display.
  Launch launch =
      UnderWine({"WINEPREFIX=" + std::string(VORN_WINE_DIR) + "/prefix-window", "-SDL_VIDEODRIVER"},
                std::move(cwd));
  launch.env.erase(std::remove(launch.env.begin(), launch.env.end(), "-DISPLAY"), launch.env.end());
  return launch;
}

std::vector<std::string> WineCommand(std::vector<std::string> argv) {
  // The loader itself: Debian's wine script only adds a hint about 32-bit programs.
  const char* wine64 = "/usr/lib/wine/wine64";
  argv.insert(argv.begin(), ::access(wine64, X_OK) == 0 ? wine64 : "wine");
  return argv;
}

ProcessResult RunUnderWine(const std::vector<std::string>& argv, const std::string& folder,
                           const Launch& launch, double seconds) {
  Background program(WineCommand(argv), folder, launch);
  ProcessResult result;
  // An empty result from Wait becomes -1, and the output is read after the wait either way.
  result.exit_code = program.Wait(seconds).value_or(-1);
  result.out = program.Out();
  result.err = program.Err();
  return result;
}

std::vector<std::string> DifferingFiles(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::set<std::string> names;
  for (const std::string& folder : {a, b}) {
    // With the error code, a folder that cannot be opened gives no entries instead of throwing, so
    // the other folder's files are all reported.
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
      if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).string());
    }
  }
  std::vector<std::string> differing;
  for (const std::string& name : names) {
    const std::string left = a + "/" + name;
    const std::string right = b + "/" + name;
    // Existence comes first: a file on one side only is listed without reading either.
    if (!FileExists(left) || !FileExists(right) || ReadFile(left) != ReadFile(right)) {
      differing.push_back(name);
    }
  }
  return differing;
}

}  // namespace vorn_test
