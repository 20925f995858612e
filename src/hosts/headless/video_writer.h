// SPDX-License-Identifier: GPL-2.0-or-later
// The show as a video file, made in one pass: every frame, enlarged to the video's size (4:3,
// 640x480 unless chosen) with sharp pixels, at the video's rate (a picture a retrace unless
// chosen), and the sound as heard go to one ffmpeg, which encodes both and writes the file.
// The file is written beside its place and moved there only when complete; the encoder runs in
// a session of its own, so that the terminal's Ctrl+C reaches this program alone, which then
// ends the video where the show stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hosts/headless/video_codecs.h"

namespace hosts::headless {

// Starts the encoder for path, which makes the video as `settings` say in `container`
// (video_codecs.h); false (with the reason in error) when it cannot be started.
bool StartVideo(const std::string& path, const VideoSettings& settings, VideoContainer container,
                std::string& error);
// Adds the display as frame n shows it (frames before it not yet added repeat the first one
// given: the video's first picture, at 0 s, is the first retrace's).
void AddVideoFrame(std::int64_t frame);
// Adds sound as heard, 16-bit stereo at 48000 Hz, following what was added before.
void AddVideoSound(const std::int16_t* samples, std::size_t frames);
// Completes the file (moved into place) once the sound is complete. A failure is reported as
// the output that failed; a second signal while the encoder finishes gives the video up.
void FinishVideo();

}  // namespace hosts::headless
