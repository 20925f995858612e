// SPDX-License-Identifier: GPL-2.0-or-later
// The web host's entry: the program in a web page, on one thread. The program's waits yield to
// the browser; the page (page.js) gives the clock, the keys and the canvas, each frame that
// begins is drawn on the canvas, and the sound is mixed in the waits and handed to WebAudio.
#pragma once

namespace hosts::web {

// Runs the program in the page, the machine at power-on and the data files those built into
// the page; its arguments are the page's options from its address (--answers LIST). Returns the
// exit code, which the page shows (64, with the refusal, when an option is refused).
int HostMain(int argc, char** argv, void (*program)());

}  // namespace hosts::web
