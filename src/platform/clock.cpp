// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/clock.h"

#include "platform/backend.h"
#include "platform/trace.h"

namespace platform {
namespace {

// One scan line lasts 800 / 25175000 s = 800e9 / 25175000 ns = 32000000 / 1007 ns.
constexpr std::int64_t kLineNsNumerator = 32'000'000;
constexpr std::int64_t kLineNsDenominator = 1007;

}  // namespace

Ticks LineStart(std::int64_t line) {
  // ceil(line * num / den), the first nanosecond at which the line has begun, computed in two
  // parts so that no product overflows.
  const std::int64_t whole = line / kLineNsDenominator;
  const std::int64_t rest = line % kLineNsDenominator;
  return whole * kLineNsNumerator +
         (rest * kLineNsNumerator + kLineNsDenominator - 1) / kLineNsDenominator;
}

std::int64_t LinesBegun(Ticks t) {
  if (t < 0) return 0;
  const std::int64_t whole = t / kLineNsNumerator;
  const std::int64_t rest = t % kLineNsNumerator;
  return whole * kLineNsDenominator + rest * kLineNsDenominator / kLineNsNumerator + 1;
}

Ticks FrameStart(std::int64_t n) {
  return LineStart(n * kLinesPerFrame);
}

Ticks RetraceStart(std::int64_t k) {
  return LineStart(k * kLinesPerFrame + kRetraceFirstLine);
}

Ticks RetraceEnd(std::int64_t k) {
  return LineStart(k * kLinesPerFrame + kRetraceFirstLine + kRetraceLines);
}

std::int64_t RetracesBegun(Ticks t) {
  const std::int64_t lines = LinesBegun(t);  // lines 0 .. lines-1 have begun
  if (lines <= kRetraceFirstLine) return 0;
  return (lines - 1 - kRetraceFirstLine) / kLinesPerFrame + 1;
}

bool RetraceOnAt(Ticks t) {
  const std::int64_t line = LinesBegun(t) - 1;
  const std::int64_t in_frame = line % kLinesPerFrame;
  return in_frame >= kRetraceFirstLine && in_frame < kRetraceFirstLine + kRetraceLines;
}

std::int64_t FramesBegun(Ticks t) {
  return (LinesBegun(t) - 1) / kLinesPerFrame + 1;
}

Ticks Now() {
  return backend::Now();
}

void SleepUntil(Ticks t) {
  backend::SleepUntil(t, false);
  FlushTraceNotes();
}

double ToSeconds(Ticks t) {
  return static_cast<double>(t) / static_cast<double>(kTicksPerSecond);
}

}  // namespace platform
