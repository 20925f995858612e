// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/sdl_screenshot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "hosts/common/command_line.h"
#include "hosts/common/png_writer.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace hosts::sdl {
namespace {

// vorn-20250131-214502.png, or with -2, -3, ... when a shot of that second is there already.
std::filesystem::path FreeName(const std::filesystem::path& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path path = folder / (std::string("vorn-") + stamp + ".png");
  std::error_code error;
  for (int n = 2; std::filesystem::exists(path, error) && n < 1000; ++n) {
    path = folder / (std::string("vorn-") + stamp + "-" + std::to_string(n) + ".png");
  }
  return path;
}

}  // namespace

std::string ScreenshotFolder() {
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  return pictures != nullptr && *pictures != '\0' ? pictures : ".";
}

void SaveScreenshot() {
  // The frame that stands in the window: the newest one begun (blink and cursor as shown).
  const platform::Ticks now = platform::backend::Now();
  platform::DisplayImage image;
  platform::RenderDisplay(std::max<std::int64_t>(platform::FramesBegun(now) - 1, 0), image);
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(ScreenshotFolder(), error);
  if (error) folder = ScreenshotFolder();
  const std::filesystem::path path = FreeName(folder.lexically_normal());
  errno = 0;
  if (WritePng(path.string(), image)) {
    std::fprintf(stderr, "%s: screenshot saved as %s\n", ProgramName(), path.c_str());
  } else {
    const int why = errno;
    std::filesystem::remove(path, error);
    std::fprintf(stderr, "%s: cannot save a screenshot as %s: %s\n", ProgramName(), path.c_str(),
                 why != 0 ? std::strerror(why) : "the file could not be written");
  }
}

}  // namespace hosts::sdl
