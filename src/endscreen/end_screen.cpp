#include "endscreen/end_screen.h"

namespace endscreen {

void ShowEndScreen() {}

}  // namespace endscreen
