// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader's start: its command line, the window, the sound, the data folders and the
// machine at power-on.
#include <cstdio>

#include "hosts/common/command_line.h"
#include "hosts/common/data_folders.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/sdl/sdl_options.h"
#include "hosts/sdl/sdl_window.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace hosts::sdl {

int LoaderMain(void (*program)()) {
  char name[] = "vorn-loader";
  char* argv[] = {name, nullptr};
  return LoaderMain(1, argv, program);
}

int LoaderMain(int argc, char** argv, void (*program)()) {
  // A closed standard output (a run-time error's report, --help | true) is a failed write.
  IgnoreBrokenPipes();
  LoaderOptions options;
  if (const int code = ReadLoaderOptions(argc, argv, options); code >= 0) return code;
  sdl_audio::KeepLibrariesQuiet();
  if (options.list_audio_devices) return sdl_audio::ListAudioDevices();
  sdl_audio::ChooseSound({options.audio_device, options.volume, options.muted});
  ChooseWindow(options.window_width, options.window_height, options.fullscreen);
  if (!SetWindowSettings(options.window)) {
    return Refuse("--frame-log: cannot write '" + options.window.frame_log + "'");
  }
  if (!options.trace_path.empty() && !platform::OpenTrace(options.trace_path)) {
    return Refuse("--trace: cannot write '" + options.trace_path + "'");
  }
  // The signals are caught before the window opens: one that comes while it opens is taken at
  // the first look at the window's events.
  CatchSignals();
  if (!OpenWindow()) return 1;
  platform::SetDataDirectories(DataFolders(options.data_dir, InstalledIn::kGames));
  platform::ResetVga();
  platform::ResetKeyboard();
  const int code = platform::RunProgram(program);
  if (!platform::CloseTrace()) {
    std::fprintf(stderr, "%s: --trace: cannot write all of '%s'\n", ProgramName(),
                 options.trace_path.c_str());
  }
  return code;
}

}  // namespace hosts::sdl
