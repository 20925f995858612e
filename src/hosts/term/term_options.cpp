// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/term/term_options.h"

#include <utility>
#include <vector>

#include "hosts/common/command_line.h"

namespace hosts::term {
namespace {

// Fills a TermChoices from the command line by describing the options as a table and leaving the
// reading itself to the shared code in hosts/common.
constexpr const char* kMore =
    "Keys: the digits in the setup menus, any key ends the show, Ctrl+C stops the program at\n"
    "once (exit code 255). When the program ends by itself, its last screen stays in the\n"
    "terminal's normal screen.\n"
    "\n"
    "Colours are 24-bit where COLORTERM says truecolor or 24bit, or terminfo has RGB or Tc;\n"
    "otherwise the nearest of 256 or 16. The data files (VORN2_1.dat, VORN2_2.dat) are looked\n"
    "for in --data-dir, else in $VORN_DATA_DIR, then in the current folder, beside the program\n"
    "and in the installed data folder.\n";

}  // namespace

// The table is built anew at each call because its rows are bound to the fields of this caller's
// `choices`. Options shared with other hosts come from AddShowOptions; the terminal's own rows
// stand before and after that call.
int ReadTermOptions(int argc, char** argv, TermChoices& choices) {
  std::vector<Option> rows = {
      {"sixel", nullptr, "draw the picture as sixel graphics, in a terminal not known to show them",
       SetSwitch(choices.term.sixel)},
  };
  AddShowOptions(rows, choices.show, "start muted", "say which music driver plays");
  rows.push_back({"stats", "FILE",
                  "what the run cost (frames, bytes written, processor time), as JSON",
                  SetText(choices.term.stats_path)});
  // `rows` is moved into `line`, so a new option has to be added above this point.
  const CommandLine line{
      "vorn-term",
      "Runs the loader in this terminal: the setup menus and the end screen in its cells, the\n"
      "picture in character symbols through chafa (or as sixel graphics).",
      std::move(rows),
      kMore,
  };
  return ReadCommandLine(line, argc, argv);
}

}  // namespace hosts::term
