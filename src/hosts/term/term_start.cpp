// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host's start (term_host.h): vorn-term's command line, the sound, and the show
// in the terminal.
#include "hosts/term/term_host.h"

#include "hosts/common/command_line.h"
#include "hosts/common/program_system.h"
#include "hosts/common/show_start.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "hosts/term/term_options.h"
#include "hosts/term/term_session.h"

namespace hosts::term {

int HostMain(int argc, char** argv, void (*program)(), ArtworkSlot artwork) {
  // A closed standard output (a run-time error's report, --help | true), or a write past the
  // files' size limit, is a failed write.
  StartOnSystem(argc, argv);
  TermChoices choices;
  if (const int code = ReadTermOptions(argc, argv, choices); code >= 0) return code;
  const ShowChoices& show = choices.show;
  if (const int code = sdl_audio::StartSound(show.sound, show.list_audio_devices); code >= 0) {
    return code;
  }
  OutputFile stats;
  const ShowOutput costs{"--stats", choices.term.stats_path, stats};
  return RunShow(show, artwork, {costs}, [&choices, &stats, program] {
    return RunInTerminal(choices.term, stats.stream, program);
  });
}

}  // namespace hosts::term
