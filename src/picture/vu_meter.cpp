#include "picture/vu_meter.h"

namespace picture {

void UpdateVuMeter() {}

}  // namespace picture
