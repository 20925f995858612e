// SPDX-License-Identifier: GPL-2.0-or-later
// The end screen: the credit box faded in through DAC entry 2, the list of sites cycled
// through DAC entry 3.
#pragma once

#include "platform/vga.h"

namespace endscreen {

inline constexpr int kCycleSteps = 254;

// Shows the credit box and the site list (about 8.3 s of delays); leaves them on screen with
// the cursor shown on scan lines 5 and 6.
void ShowEndScreen();

// Step i (1..254) of the site list's colours: black, up to red, over purple to blue, over teal
// to green, over pale green to white.
platform::DacEntry CycleColour(int step);

}  // namespace endscreen
