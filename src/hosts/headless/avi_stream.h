// SPDX-License-Identifier: GPL-2.0-or-later
// The frames and the sound on their way to the encoder, interleaved in one AVI stream as they
// happen: raw YUV 4:2:0 pictures and 16-bit stereo PCM. One stream read from start to end
// keeps the two together: the encoder never waits on one while this program waits on the
// other. The sizes a file would give at the front are left open (0), as for a stream.
#pragma once

#include <cstdint>
#include <vector>

namespace hosts::headless {

struct AviFormat {
  int width = 0;
  int height = 0;
  std::uint32_t frame_rate_numerator = 0;  // frames a second, as a fraction
  std::uint32_t frame_rate_denominator = 1;
  std::uint32_t sample_rate = 0;  // sound frames (two 16-bit samples) a second
};

// The stream's head: the RIFF and hdrl lists with the video and sound streams, and the opening
// of the movi list that the chunks follow.
std::vector<std::uint8_t> AviHead(const AviFormat& format);

// The head of a chunk of `bytes` bytes: a picture (stream 0) or sound (stream 1).
enum class AviChunk { kPicture, kSound };
std::vector<std::uint8_t> AviChunkHead(AviChunk chunk, std::uint32_t bytes);

}  // namespace hosts::headless
