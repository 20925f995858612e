// SPDX-License-Identifier: GPL-2.0-or-later
// The window host's start (sdl_host.h): vorn-loader's command line, the sound, the window, and
// the show in it.
#include "hosts/sdl/sdl_host.h"

#include "hosts/common/command_line.h"
#include "hosts/common/program_system.h"
#include "hosts/common/show_start.h"
#include "hosts/common/signals.h"
#include "hosts/sdl/sdl_options.h"
#include "hosts/sdl/sdl_window.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "platform/runtime.h"

namespace hosts::sdl {

int HostMain(int argc, char** argv, void (*program)(), ArtworkSlot artwork) {
  // A closed standard output (a run-time error's report, --help | true), or a write past the
  // files' size limit, is a failed write.
  StartOnSystem(argc, argv);
  LoaderOptions options;
  if (const int code = ReadLoaderOptions(argc, argv, options); code >= 0) return code;
  const ShowChoices& show = options.show;
  if (const int code = sdl_audio::StartSound(show.sound, show.list_audio_devices); code >= 0) {
    return code;
  }
  ChooseWindow(options.window_width, options.window_height, options.fullscreen);
  MarkTitle(TitleMark::kMuted, show.sound.muted);
  OutputFile frame_log;
  const ShowOutput log{"--frame-log", options.window.frame_log, frame_log};
  return RunShow(show, artwork, {log}, [program, &options, &frame_log] {
    SetWindowSettings(options.window, frame_log.stream);
    // The signals are caught before the window opens: one that comes while it opens is taken
    // at the first look at the window's events.
    CatchSignals();
    if (!OpenWindow()) return 1;
    return platform::RunProgram(program);
  });
}

}  // namespace hosts::sdl
