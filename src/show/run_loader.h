// SPDX-License-Identifier: GPL-2.0-or-later
// The program's one sequence, from start to exit.
#pragma once

namespace show {

// Runs the whole program once; ends it with exit code 0.
void RunLoader();

}  // namespace show
