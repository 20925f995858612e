// The end screen: the credit box faded in through DAC entry 2, the list of sites cycled
// through DAC entry 3.
#pragma once

#include <cstdint>

namespace endscreen {

void ShowEndScreen();

}  // namespace endscreen
