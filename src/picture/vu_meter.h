// The palette level meter: eight bars lit through DAC entries 160..223 from the channel levels.
#pragma once

namespace picture {

// Lights the meter's entries for this frame from the four channel levels.
void UpdateVuMeter();

}  // namespace picture
