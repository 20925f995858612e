// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-term's start: its command line, the sound, and the show in the terminal.
#include <utility>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/show_options.h"
#include "hosts/common/show_start.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "hosts/term/term_host.h"

namespace hosts::term {
namespace {

// Starts the program in a fixed order: read the options, start the sound, run the show. Each of
// the first two steps yields a code: 0 or more ends the program at once with that code, a negative
// one lets it go on. The options land in one Choices, which the later steps read.
constexpr const char* kMore =
    "Keys: the digits in the setup menus, any key ends the show, Ctrl+C stops the program at\n"
    "once (exit code 255).\n"
    "\n"
    "Colours are 24-bit where COLORTERM says truecolor or 24bit, or terminfo has RGB or Tc;\n"
    "otherwise the nearest of 256 or 16. The data files (VORN2_1.dat, VORN2_2.dat) are looked\n"
    "for in --data-dir, else in $VORN_DATA_DIR, then in the current folder, beside the program\n"
    "and in the installed data folder.\n";

struct Choices {
  TermOptions term;
  ShowChoices show;
};

// Builds a table whose rows are tied to the fields of `choices` they set, then passes on
// ReadCommandLine's result unchanged.
int ReadOptions(int argc, char** argv, Choices& choices) {
  std::vector<Option> rows = {
      {"sixel", nullptr, "draw the picture as sixel graphics, in a terminal not known to show them",
       SetSwitch(choices.term.sixel)},
  };
  AddShowOptions(rows, choices.show, "start muted");
  rows.push_back({"stats", "FILE",
                  "what the run cost (frames, bytes written, processor time), as JSON",
                  SetText(choices.term.stats_path)});
  const CommandLine line{
      "vorn-term",
      "Runs the loader in this terminal: the setup menus and the end screen in its cells, the\n"
      "picture in character symbols through chafa (or as sixel graphics).",
      std::move(rows),
      kMore,
  };
  return ReadCommandLine(line, argc, argv);
}

}  // namespace

int TermMain(int argc, char** argv, void (*program)()) {
  // A closed standard output (a run-time error's report, --help | true) is a failed write.
  IgnoreBrokenPipes();
  Choices choices;
  if (const int code = ReadOptions(argc, argv, choices); code >= 0) return code;
  const ShowChoices& show = choices.show;
  if (const int code = sdl_audio::StartSound(show.sound, show.list_audio_devices); code >= 0) {
    return code;
  }
  // The function handed to RunShow refers to `choices` in this frame instead of copying it, so it
  // must not be called once TermMain has returned; `program` is a plain pointer and is copied.
  return RunShow(show, [&choices, program] { return RunInTerminal(choices.term, program); });
}

}  // namespace hosts::term
