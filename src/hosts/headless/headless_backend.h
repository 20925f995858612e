// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host's side of the seam (headless_backend.cpp implements platform/backend.h):
// virtual time that moves only when the program waits, keys from a script, and what the capture
// runner writes (frames, screens, summary). What a run is set up with, before it starts:
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hosts/headless/key_script.h"
#include "platform/clock.h"

namespace hosts::headless {

// The end of a range of retraces that goes on to the run's end (--frames 100-).
inline constexpr std::int64_t kLastFrame = INT64_MAX;

struct CaptureOptions {
  std::vector<ScriptKey> keys;
  platform::Ticks max_time = 600 * platform::kTicksPerSecond;
  std::string out_dir;                                        // empty: no outputs
  std::vector<std::pair<std::int64_t, std::int64_t>> frames;  // retrace ranges to save as PNG
  int frame_width = 0;  // the size frames are saved at (4:3); 0: as displayed
  int frame_height = 0;
  std::string trace_path;  // for messages; empty: no trace
};

// Sets up a run (before the program starts).
void Configure(const CaptureOptions& options);
// Writes the trace to path, whole or not at all; false (errno set) when it cannot be made.
bool StartTrace(const std::string& path);
// The run's exit code: the program's, or 74 when an output could not be written.
int RunExitCode(int program_exit_code);

}  // namespace hosts::headless
