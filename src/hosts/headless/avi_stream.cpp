// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/avi_stream.h"

#include <string_view>

namespace hosts::headless {
namespace {

struct Bytes {
  std::vector<std::uint8_t> data;
  void Tag(std::string_view four) { data.insert(data.end(), four.begin(), four.end()); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U16(std::uint32_t v) {
    data.push_back(static_cast<std::uint8_t>(v));
    data.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  // A chunk or list whose size is written when it is complete.
  std::size_t Open(std::string_view tag) {
    Tag(tag);
    U32(0);
    return data.size();
  }
  void Close(std::size_t start) {
    const auto size = static_cast<std::uint32_t>(data.size() - start);
    for (int i = 0; i < 4; ++i)
      data[start - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  }
};

constexpr std::uint32_t kIsInterleaved = 0x100;
constexpr std::uint32_t kBytesPerSoundFrame = 4;

}  // namespace

std::vector<std::uint8_t> AviHead(const AviFormat& format) {
  const auto width = static_cast<std::uint32_t>(format.width);
  const auto height = static_cast<std::uint32_t>(format.height);
  const std::uint32_t picture_bytes = width * height * 3 / 2;
  Bytes b;
  b.Tag("RIFF");
  b.U32(0);  // open: a stream
  b.Tag("AVI ");
  const std::size_t hdrl = b.Open("LIST");
  b.Tag("hdrl");
  const std::size_t avih = b.Open("avih");
  b.U32(static_cast<std::uint32_t>(1'000'000ull * format.frame_rate_denominator /
                                   format.frame_rate_numerator));  // microseconds a frame
  b.U32(0);                                                        // bytes a second
  b.U32(0);                                                        // padding
  b.U32(kIsInterleaved);
  b.U32(0);  // frames: open
  b.U32(0);  // initial frames
  b.U32(2);  // streams
  b.U32(picture_bytes);
  b.U32(width);
  b.U32(height);
  for (int i = 0; i < 4; ++i) b.U32(0);
  b.Close(avih);

  // The pictures: one a chunk, at the frame rate.
  const std::size_t video_list = b.Open("LIST");
  b.Tag("strl");
  const std::size_t video_header = b.Open("strh");
  b.Tag("vids");
  b.Tag("I420");
  b.U32(0);                              // flags
  b.U16(0);                              // priority
  b.U16(0);                              // language
  b.U32(0);                              // initial frames
  b.U32(format.frame_rate_denominator);  // scale
  b.U32(format.frame_rate_numerator);    // rate: rate / scale frames a second
  b.U32(0);                              // start
  b.U32(0);                              // length: open
  b.U32(picture_bytes);                  // suggested buffer size
  b.U32(0xFFFFFFFF);                     // quality: the default
  b.U32(0);                              // sample size: chunks of any size
  b.U16(0);
  b.U16(0);
  b.U16(width);
  b.U16(height);
  b.Close(video_header);
  const std::size_t video_format = b.Open("strf");
  b.U32(40);
  b.U32(width);
  b.U32(height);
  b.U16(1);   // planes
  b.U16(12);  // bits a pixel
  b.Tag("I420");
  b.U32(picture_bytes);
  for (int i = 0; i < 4; ++i) b.U32(0);
  b.Close(video_format);
  b.Close(video_list);

  // The sound: 16-bit stereo PCM, timed by its sound frames.
  const std::size_t sound_list = b.Open("LIST");
  b.Tag("strl");
  const std::size_t sound_header = b.Open("strh");
  b.Tag("auds");
  b.U32(0);  // handler
  b.U32(0);  // flags
  b.U16(0);
  b.U16(0);
  b.U32(0);
  b.U32(kBytesPerSoundFrame);                       // scale
  b.U32(format.sample_rate * kBytesPerSoundFrame);  // rate: bytes a second
  b.U32(0);
  b.U32(0);
  b.U32(0);
  b.U32(0xFFFFFFFF);
  b.U32(kBytesPerSoundFrame);  // sample size
  for (int i = 0; i < 4; ++i) b.U16(0);
  b.Close(sound_header);
  const std::size_t sound_format = b.Open("strf");
  b.U16(1);  // PCM
  b.U16(2);  // channels
  b.U32(format.sample_rate);
  b.U32(format.sample_rate * kBytesPerSoundFrame);
  b.U16(kBytesPerSoundFrame);
  b.U16(16);
  b.U16(0);
  b.Close(sound_format);
  b.Close(sound_list);
  b.Close(hdrl);

  b.Tag("LIST");
  b.U32(0);  // open: a stream
  b.Tag("movi");
  return b.data;
}

std::vector<std::uint8_t> AviChunkHead(AviChunk chunk, std::uint32_t bytes) {
  Bytes b;
  b.Tag(chunk == AviChunk::kPicture ? "00dc" : "01wb");
  b.U32(bytes);
  return b.data;
}

}  // namespace hosts::headless
