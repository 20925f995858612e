// SPDX-License-Identifier: GPL-2.0-or-later
// The exit codes the hosts add to the program's own (0 at its end, 255 after a break, and the
// run-time errors' numbers: 2, 3, 5, 100, 203), so that a script can tell every ending apart.
// They are sysexits.h's numbers, which no run-time error of the program takes.
#pragma once

namespace hosts {

// EX_USAGE: the command line was refused (an unknown option, a malformed value, an output that
// must not be written); nothing has run.
inline constexpr int kRefusedExitCode = 64;
// EX_IOERR: an output could not be written in full (a full disk, a closed pipe).
inline constexpr int kOutputFailedExitCode = 74;

}  // namespace hosts
