// SPDX-License-Identifier: GPL-2.0-or-later
// What the terminal can show: 24-bit colour (COLORTERM, or terminfo's RGB and Tc flags), else
// 256 or 16 colours (terminfo's colors); sixel graphics where chafa's terminal database knows
// the terminal for them; characters beyond ASCII where the locale's character set is UTF-8.
#pragma once

#include <string>

#include "hosts/term/term_screen.h"

namespace hosts::term {

struct Capabilities {
  ColourMode colours = ColourMode::k16;
  bool sixel = false;
  bool utf8 = true;  // false: the text screens in ASCII stand-ins, the picture in spaces
};

// From the environment (COLORTERM, TERM and what chafa knows of the terminal) and terminfo.
Capabilities DetectCapabilities();

const char* ColourModeName(ColourMode mode);

// Why the terminal on `fd` cannot show the program, or "": TERM unset or "dumb", or a kind of
// terminal that terminfo says cannot place its cursor. (A kind terminfo does not know is taken
// for one that can.)
std::string UnfitTerminal(int fd);

}  // namespace hosts::term
