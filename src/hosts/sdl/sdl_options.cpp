// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/sdl_options.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/settings_file.h"

namespace hosts::sdl {
namespace {

// These two are the smallest size --window takes and also the unit that --scale multiplies.
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;
// The limit for each side of --window.
constexpr int kLargest = 16384;
// At 16 the window is 5120x3840, within kLargest, so --scale needs no size check of its own.
constexpr int kLargestScale = 16;

// The keys the window keeps for itself (sdl_events.cpp), and where the data files are looked
// for (hosts/common/data_folders.h).
constexpr const char* kMore =
    "Keys of the window (none of them reaches the program):\n"
    "  Alt+Enter             fullscreen, or back to the window\n"
    "  Ctrl+F5               save a screenshot of the picture (320x200, or 720x400 in\n"
    "                        text mode) as a PNG file, and a sharp 4:3 copy beside it,\n"
    "                        in the pictures folder (user-dirs.dirs, $XDG_PICTURES_DIR,\n"
    "                        ~/Pictures, else the current folder)\n"
    "  Alt+Pause             pause, and go on: time, music and picture stand still\n"
    "  Ctrl+F8               mute, and unmute\n"
    "\n"
    "When the program has ended, the window keeps its last screen until a key, a click or\n"
    "its close, and the exit code is the program's (--exit-at-end: the window goes at once).\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/vorn/vorn-loader.conf (else ~/.config/vorn/vorn-loader.conf)\n"
    "keeps the window's choices as 'key = value' lines, the options' names without their\n"
    "dashes: fullscreen, window, scale, volume, mute, audio-device, renderer, answers (a\n"
    "switch takes yes or no). The command line wins; --no-config passes the file over.\n"
    "\n"
    "The data files (VORN2_1.dat, VORN2_2.dat) are looked for in --data-dir, else in\n"
    "$VORN_DATA_DIR, then in the current folder, beside the program and in the installed\n"
    "data folder.\n";

// What the settings file may choose (hosts/common/settings_file.h): the window's own options.
const std::vector<std::string> kSettings = {"fullscreen", "window",       "scale",    "volume",
                                            "mute",       "audio-device", "renderer", "answers"};

// WxH: a window at least 320x240.
std::string TakeWindowSize(const char* value, LoaderOptions& options) {
  const std::string_view text(value);
  // The split is at the first lower-case x. In 640x480x2 the second part is then 480x2, which the
  // number test refuses.
  const std::size_t x = text.find('x');
  int width = 0;
  int height = 0;
  auto number = [](std::string_view digits, int& n) {
    // from_chars skips no spaces, takes no plus sign, and reports a number too large for an int
    // through `ec`.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole part must have been read, so 640px fails although its digits parse. The empty
    // parts of x480 and 640x fail as well.
    return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
  };
  // The missing x has to be tested first: npos + 1 wraps round to 0, so both substrings would be
  // the whole text and a plain 640 would pass as 640x640. A minus sign gets through the parser,
  // but the minimum then refuses the number.
  if (x == std::string_view::npos || !number(text.substr(0, x), width) ||
      !number(text.substr(x + 1), height) || width < kMinimumWidth || height < kMinimumHeight ||
      width > kLargest || height > kLargest) {
    return "'" + std::string(text) + "' is not a size WxH of at least 320x240";
  }
  // Both sides are stored only once both have passed, so a refused value leaves the earlier size
  // as it was. The empty string returned means accepted; any other text is the reason for the
  // refusal.
  options.window_width = width;
  options.window_height = height;
  return "";
}

// The words must match exactly, in lower case; any other text is refused and leaves the drawing
// choice unchanged.
std::string TakeDrawing(const char* value, LoaderOptions& options) {
  const std::string_view text(value);
  if (text == "auto") {
    options.window.drawing = Drawing::kAuto;
  } else if (text == "gpu") {
    options.window.drawing = Drawing::kGpu;
  } else if (text == "surface") {
    options.window.drawing = Drawing::kSurface;
  } else {
    return "'" + std::string(text) + "' is not auto, gpu or surface";
  }
  return "";
}

}  // namespace

// Builds the table of options, whose actions write straight into `options`, then has the settings
// file and the command line read against it. What `options` held on entry are the defaults, so a
// choice that is never made keeps its value from LoaderOptions.
int ReadLoaderOptions(int argc, char** argv, LoaderOptions& options) {
  // The action below holds a reference to this, so it has to live until the reading at the end of
  // the function is done.
  int scale = 0;
  const OptionAction window_scale = [&scale, &options](const char* value) {
    // A number action is made and called on the spot, so --scale has the same checks and refusal
    // text as other whole numbers, with 1 to 16 as its range.
    std::string why = SetWholeNumber(scale, 1, kLargestScale)(value);
    // Only an accepted factor changes the size: 3 gives 960x720, the default. --scale and --window
    // fill the same two fields, so whichever is applied later stands.
    if (why.empty()) {
      options.window_width = scale * kMinimumWidth;
      options.window_height = scale * kMinimumHeight;
    }
    return why;
  };
  std::vector<Option> rows = {
      {"fullscreen", nullptr, "start fullscreen (Alt+Enter goes back to the window)",
       SetSwitch(options.fullscreen)},
      {"window", "WxH", "the window's size when it opens (default 960x720)",
       [&options](const char* value) { return TakeWindowSize(value, options); }},
      {"scale", "N", "the window at N times 320x240 (1 to 16; default 3)", window_scale},
      {"exit-at-end", nullptr,
       "close the window as soon as the program ends (without it, its last\n"
       "screen stays until a key, a click or the window is closed)",
       SetSwitch(options.window.exit_at_end)},
  };
  // The sound, data folder and trace options write into options.show; the two texts are this
  // window's wording for its help.
  AddShowOptions(rows, options.show, "start muted (Ctrl+F8 unmutes)",
                 "say how the window is drawn and why, and which music driver plays");
  rows.insert(rows.end(),
              {
                  {"renderer", "auto|gpu|surface",
                   "how the window is drawn: with a graphics processor (gpu, one of SDL's\n"
                   "renderers), on the processor into the window's own surface (surface), or\n"
                   "(auto, the default) with the graphics processor where one is known",
                   [&options](const char* value) { return TakeDrawing(value, options); }},
                  {"frame-log", "FILE",
                   "a line for each frame shown: its number, when its present began and\n"
                   "was done (ns of the program's clock), and whether it was drawn",
                   SetText(options.window.frame_log)},
              });
  // The rows are moved into `line`, so any further option has to be added before this point.
  const CommandLine line{
      "vorn-loader",
      "Runs the loader in a window: the setup menus, the picture show and the end screen.",
      std::move(rows),
      kMore,
  };
  // kSettings limits what the settings file may choose: frame-log and exit-at-end, for example,
  // are not in it.
  const int code = ReadCommandLineWithSettings(line, kSettings, argc, argv);
  // The window takes its settings from options.window alone, so the switch is copied over, and
  // only after the reading, when its final value is known.
  options.window.verbose = options.show.verbose;
  return code;
}

}  // namespace hosts::sdl
