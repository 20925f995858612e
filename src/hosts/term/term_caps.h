// SPDX-License-Identifier: GPL-2.0-or-later
// What the terminal can show: 24-bit colour (COLORTERM, or terminfo's RGB and Tc flags), else
// 256 or 16 colours (terminfo's colors); sixel graphics where chafa's terminal database knows
// the terminal for them.
#pragma once

#include "hosts/term/term_screen.h"

namespace hosts::term {

struct Capabilities {
  ColourMode colours = ColourMode::k16;
  bool sixel = false;
};

// From the environment (COLORTERM, TERM and what chafa knows of the terminal) and terminfo.
Capabilities DetectCapabilities();

const char* ColourModeName(ColourMode mode);

}  // namespace hosts::term
