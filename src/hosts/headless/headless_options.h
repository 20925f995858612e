// SPDX-License-Identifier: GPL-2.0-or-later
// The capture runner's command line: what to run on the headless machine and what to write.
#pragma once

#include <cstddef>
#include <string>

#include "hosts/headless/headless_backend.h"
#include "hosts/headless/video_codecs.h"
#include "platform/runtime.h"

namespace hosts::headless {

struct CaptureCommand {
  int exit_code = -1;  // 0 or more: end at once with it (after --help, or a refused command line)
  CaptureOptions options;
  std::string dir;         // the program's current folder; empty: the build's data files
  std::string trace_path;  // --trace
  std::string wav_path;    // --wav
  std::string video_path;  // --video
  VideoSettings video;     // how: --video-size, --fps, --video-codec, --lossless
  VideoContainer container = VideoContainer::kMp4;  // the one the video's extension names
  std::string artwork_path;  // --artwork: read and handed to the program's artwork slot
  bool verbose = false;      // --verbose: the lines of the layers below on standard error
  std::size_t memory = platform::kDefaultMemoryBudget;
};

// Parses and checks the options (the output and data folders included); nothing is written.
CaptureCommand ParseCaptureCommand(int argc, char** argv);

}  // namespace hosts::headless
