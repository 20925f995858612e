// SPDX-License-Identifier: GPL-2.0-or-later
// The machine's one clock: virtual time in nanoseconds since the program started, and the
// display's frame and retrace timing derived from it by absolute counts.
//
// The display runs 449 scan lines of 800 dots at 25.175 MHz: a frame lasts 359200/25175000 s
// (70.0863 Hz). The vertical retrace is on for the two scan lines starting at line 412.
#pragma once

#include <cstdint>

namespace platform {

using Ticks = std::int64_t;  // nanoseconds of virtual time

inline constexpr Ticks kTicksPerSecond = 1'000'000'000;
inline constexpr Ticks kTicksPerMs = 1'000'000;
inline constexpr int kLinesPerFrame = 449;
inline constexpr int kRetraceFirstLine = 412;
inline constexpr int kRetraceLines = 2;

// Frame rate as a fraction: 25175000 / 359200 Hz.
inline constexpr std::int64_t kFrameRateNumerator = 25'175'000;
inline constexpr std::int64_t kFrameRateDenominator = 359'200;

// The time at which scan line `line` (counted from the start of frame 0) begins.
Ticks LineStart(std::int64_t line);
// The number of scan lines begun at or before t (line 0 begins at t = 0).
std::int64_t LinesBegun(Ticks t);

// Frame n begins at n x 359200 / 25175000 s.
Ticks FrameStart(std::int64_t n);
// Retrace k (k = 0, 1, ...) is the one inside frame k.
Ticks RetraceStart(std::int64_t k);
Ticks RetraceEnd(std::int64_t k);

// Number of retraces begun at or before t: the retrace number the trace reports.
std::int64_t RetracesBegun(Ticks t);
// True while the vertical retrace is on at t.
bool RetraceOnAt(Ticks t);
// Number of frames begun at or before t (frame 0 begins at 0).
std::int64_t FramesBegun(Ticks t);

// Virtual time now (the backend's clock).
Ticks Now();
// Sleeps until t (no spinning); the backend presents frames and takes input meanwhile.
void SleepUntil(Ticks t);

double ToSeconds(Ticks t);

}  // namespace platform
