// SPDX-License-Identifier: GPL-2.0-or-later
// What a video is made as (--video-size, --fps, --video-codec, --lossless, and the container
// its file's extension names), what each container can hold, and the encoder's arguments for
// it: the one table of codecs and containers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hosts::headless {

enum class VideoCodec { kH264, kH265, kVp9, kAv1, kFfv1 };
enum class VideoContainer { kMp4, kMatroska, kWebm };

// Output pictures a second, as a fraction.
struct PictureRate {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
};

struct VideoSettings {
  int width = 640;  // 4:3, both even
  int height = 480;
  PictureRate rate;  // numerator 0: the display's own rate, a picture for each retrace
  std::optional<VideoCodec> codec;  // none: the container's own (H.264, or VP9 in .webm)
  bool lossless = false;            // the codec's lossless mode
};

// The codec of a name ("h264", "h265", "vp9", "av1", "ffv1"), or nothing.
std::optional<VideoCodec> CodecNamed(std::string_view name);
const char* CodecName(VideoCodec codec);

// A WxH that keeps the display's 4:3 shape, both sides even, from 320x240 to 4096x3072: ""
// with the size taken, else why not.
std::string ParseFourByThree(std::string_view text, int& width, int& height, bool even);

// Pictures a second: a number from 1 to the display's rate (70.086, which stands for that
// rate exactly), with at most three decimals: "" with the rate taken, else why not.
std::string ParsePictureRate(std::string_view text, PictureRate& rate);

// The container of a video's path, from its extension (/dev/null takes what the codec goes in),
// and its codec (the one asked for, or the container's own); "" when the two go together, else
// why not: "'x.avi' is not .mp4, .mkv or .webm", "a .webm file cannot hold h264 (...)".
std::string ChooseContainer(const std::string& path, VideoSettings& settings,
                            VideoContainer& container);

// The encoder's arguments for the pictures and the sound after its inputs, up to the output's
// name: the codecs and their settings, and the container's format.
std::vector<std::string> EncoderArguments(const VideoSettings& settings, VideoContainer container);

// The retrace that output picture k shows: the one nearest its time, k / rate.
std::int64_t RetraceOfPicture(std::int64_t k, const PictureRate& rate);

}  // namespace hosts::headless
