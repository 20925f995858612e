// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/sdl_screenshot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "hosts/common/command_line.h"
#include "hosts/common/echo.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/sharp_scale.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/system_files.h"

namespace hosts::sdl {
namespace {

// A shot's two files: the display at its own size, and its 4:3 copy.
struct ShotNames {
  std::string raw;
  std::string copy;
};

// vorn-20250131-214502.png and vorn-20250131-214502-1280x960.png, or with -2, -3, ... when a
// shot of that second is there already.
ShotNames FreeNames(const std::string& folder, const FourByThree& copy) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string size = "-" + std::to_string(copy.width) + "x" + std::to_string(copy.height);
  ShotNames names;
  std::error_code error;
  for (int n = 1; n < 1000; ++n) {
    const std::string base =
        folder + "/vorn-" + stamp + (n > 1 ? "-" + std::to_string(n) : std::string());
    names = {base + ".png", base + size + ".png"};
    if (!std::filesystem::exists(platform::Utf8Path(names.raw), error) &&
        !std::filesystem::exists(platform::Utf8Path(names.copy), error)) {
      break;
    }
  }
  return names;
}

void Remove(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(platform::Utf8Path(path), error);
}

// Writes a new file (never one that is there, nor through a link); false with errno set.
bool WriteNewPng(const std::string& path, const platform::DisplayImage& image) {
  int made = 0;
  std::FILE* file = platform::CreateNewFile(path, made);
  if (file == nullptr) {
    errno = made;
    return false;
  }
  errno = 0;
  const bool written = WritePng(file, image);
  const int why = errno != 0 ? errno : EIO;
  if (std::fclose(file) == 0 && written) return true;
  Remove(path);
  errno = why;
  return false;
}

}  // namespace

void SaveScreenshot() {
  // The frame that stands in the window: the newest one begun (blink and cursor as shown).
  const platform::Ticks now = platform::backend::Now();
  platform::DisplayImage image;
  platform::RenderDisplay(std::max<std::int64_t>(platform::FramesBegun(now) - 1, 0), image);
  const FourByThree size = AspectCopySize(image.width);
  platform::DisplayImage copy;
  copy.width = size.width;
  copy.height = size.height;
  ScaleSharp(image.pixels.data(), image.width, image.height, copy.width, copy.height, copy.pixels);
  // Down the folders until one takes both files; the ones passed over are said.
  std::string passed_over;
  for (const std::string& folder : PicturesFolders()) {
    const ShotNames names = FreeNames(folder, size);
    if (WriteNewPng(names.raw, image)) {
      if (WriteNewPng(names.copy, copy)) {
        std::fprintf(stderr, "%s: %sscreenshot saved as %s, and at 4:3 as %s\n", ProgramName(),
                     passed_over.c_str(), names.raw.c_str(), names.copy.c_str());
        return;
      }
      const int why = errno;
      Remove(names.raw);
      errno = why;
    }
    passed_over += "cannot write to " + EchoPath(folder) + " (" + std::strerror(errno) + "); ";
  }
  std::fprintf(stderr, "%s: %sno screenshot saved\n", ProgramName(), passed_over.c_str());
}

}  // namespace hosts::sdl
