// SPDX-License-Identifier: GPL-2.0-or-later
// The show as a video file: every frame, scaled to 640x480 (4:3), encoded by ffmpeg, then muxed
// with the sound as heard.
#pragma once

#include <string>

#include "platform/display.h"

namespace hosts::headless {

// Starts the encoder for path; false (with the reason in error) when it cannot be started.
// The sound is taken from sound_wav at the end; a temporary one is removed then.
bool StartVideo(const std::string& path, const std::string& sound_wav, bool sound_is_temporary,
                std::string& error);
bool VideoOn();
// Adds one displayed frame.
void AddVideoFrame(const platform::DisplayImage& image);
// Completes the file once the sound is complete; a failure is reported as the output that
// failed.
void FinishVideo();

}  // namespace hosts::headless
