// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/video_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "hosts/common/output_files.h"
#include "hosts/headless/avi_stream.h"
#include "hosts/headless/encoder_process.h"
#include "hosts/headless/headless_audio.h"
#include "hosts/headless/headless_backend.h"
#include "hosts/headless/video_frames.h"
#include "platform/clock.h"

namespace hosts::headless {
namespace {

struct Video {
  bool on = false;
  bool broken = false;    // a write to the encoder failed: it stopped
  bool given_up = false;  // a second signal came while the encoder was busy
  OutputFile file;        // the temporary the encoder writes; moved into place at the end
  VideoSettings settings;
  std::int64_t pictures_sent = 0;
  std::vector<std::uint8_t> sound;  // the sound since the last picture
  IndexedFrame shown;               // the display as the last frame showed it
  IndexedFrame before;              // and as the frame before
  Enlargement enlargement;
  std::vector<std::uint8_t> yuv;  // `shown` as the encoder takes it
};

Video video;

// Writes everything to the encoder. False when it went away, or was given up: a signal ends
// the show at its next wait (what is in hand is sent whole first), and a second one while the
// encoder is slow to take it gives the video up.
bool Send(const std::uint8_t* data, std::size_t size) {
  switch (SendToEncoder(data, size)) {
    case Sent::kAll:
      return true;
    case Sent::kGivenUp:
      video.given_up = true;
      return false;
    case Sent::kStopped:
      break;
  }
  video.broken = true;
  return false;
}

bool SendChunk(AviChunk chunk, const std::vector<std::uint8_t>& bytes) {
  const std::vector<std::uint8_t> head =
      AviChunkHead(chunk, static_cast<std::uint32_t>(bytes.size()));
  return Send(head.data(), head.size()) && Send(bytes.data(), bytes.size());
}

// The sound since the last picture goes before the next one: the stream keeps their order.
bool SendSound() {
  if (video.sound.empty()) return true;
  const bool sent = SendChunk(AviChunk::kSound, video.sound);
  video.sound.clear();
  return sent;
}

// What the encoder said last, as one short line without control bytes.
std::string EncoderSays() {
  const std::string log = EncoderLog();
  std::string last;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string_view line(log.data() + start, end - start);
    // ffmpeg's closing line says only that it failed; the line before it says why.
    if (!line.empty() && line != "Conversion failed!") last = std::string(line);
    start = end + 1;
  }
  // The line whole, as ffmpeg wrote it ("[mp4 @ 0x55d1c0] reason"), but that the temporary's name,
  // of no use to a reader, is the video's own.
  if (const std::size_t at = last.find(video.file.temporary);
      !video.file.temporary.empty() && at != std::string::npos) {
    last.replace(at, video.file.temporary.size(), video.file.path);
  }
  for (char& c : last) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return last;
}

}  // namespace

bool StartVideo(const std::string& path, const VideoSettings& settings, VideoContainer container,
                std::string& error) {
  video = Video{};
  video.settings = settings;
  video.enlargement.width = settings.width;
  video.enlargement.height = settings.height;
  if (!OpenOutput(path, video.file)) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  // The encoder writes the file itself.
  std::fclose(video.file.stream);
  video.file.stream = nullptr;
  // The encoder writes the temporary, or /dev/null itself, where the format is not told by a
  // name's extension.
  const std::string target = video.file.temporary.empty() ? path : video.file.temporary;
  // The frames are enlarged here already, and most of them are like the one before: the
  // encoders' fastest settings do (video_codecs.cpp). A file that cannot be written ends it at
  // once (-xerror). The second input, empty, is there for ffmpeg 5, which reads an input on a
  // thread of its own (reading while it encodes) only when it has several.
  std::vector<std::string> args = {"-nostdin",
                                   "-hide_banner",
                                   "-loglevel",
                                   "error",
                                   "-xerror",
                                   "-y",
                                   "-thread_queue_size",
                                   "64",
                                   "-f",
                                   "avi",
                                   "-colorspace",
                                   "smpte170m",
                                   "-color_range",
                                   "tv",
                                   "-i",
                                   "pipe:0",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "anullsrc=d=0",
                                   "-map",
                                   "0"};
  const std::vector<std::string> encoding = EncoderArguments(settings, container);
  args.insert(args.end(), encoding.begin(), encoding.end());
  args.push_back(target);
  if (!StartEncoder(args, error)) {
    DiscardOutput(video.file);
    return false;
  }
  video.on = true;
  const bool display_rate = settings.rate.numerator == 0;
  const std::vector<std::uint8_t> head =
      AviHead({settings.width, settings.height,
               static_cast<std::uint32_t>(display_rate ? platform::kFrameRateNumerator
                                                       : settings.rate.numerator),
               static_cast<std::uint32_t>(display_rate ? platform::kFrameRateDenominator
                                                       : settings.rate.denominator),
               static_cast<std::uint32_t>(kAudioRate)});
  if (!Send(head.data(), head.size())) FinishVideo();
  return true;
}

void AddVideoFrame(std::int64_t frame) {
  if (!video.on) return;
  // Only what changed since the frame before is enlarged again (a band of the picture, a
  // line of text); most frames are like the one before.
  const bool first = video.yuv.empty();
  video.before = video.shown;
  CaptureIndexedFrame(frame, video.shown);
  EnlargeToYuv(video.shown, first ? nullptr : &video.before, video.enlargement, video.yuv);
  if (!SendSound()) {
    FinishVideo();
    return;
  }
  // Each picture shows the retrace nearest its time: all of them at the display's own rate,
  // some twice or some left out at another.
  for (; RetraceOfPicture(video.pictures_sent, video.settings.rate) <= frame;
       ++video.pictures_sent) {
    if (!SendChunk(AviChunk::kPicture, video.yuv)) {
      FinishVideo();
      return;
    }
  }
}

void AddVideoSound(const std::int16_t* samples, std::size_t frames) {
  if (!video.on) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
  video.sound.insert(video.sound.end(), bytes, bytes + frames * 4);
}

void FinishVideo() {
  if (!video.on) return;
  if (!video.broken && !video.given_up) SendSound();
  video.on = false;
  CloseEncoderInput();
  bool stopped = false;
  const int status = WaitForEncoder(video.given_up, stopped);
  const bool given_up = video.given_up || stopped;
  const bool encoded = !video.broken && !given_up && status == 0;
  // (/dev/null, written in place, has nothing to move.)
  if (encoded && (video.file.temporary.empty() || CommitOutput(video.file))) {
    ForgetEncoder();
    return;
  }
  const int error = errno;
  std::string reason;
  if (!given_up && !encoded) reason = "ffmpeg: " + EncoderSays();
  DiscardOutput(video.file);
  if (!given_up) {
    if (status == kEncoderNotRun) {
      reason = "ffmpeg could not be started";
    } else if (!encoded) {
      if (reason == "ffmpeg: ") reason = "ffmpeg stopped without saying why";
    } else {
      reason = std::strerror(error);
    }
    OutputFailed("--video", video.file.path, reason);
  }
  ForgetEncoder();
}

}  // namespace hosts::headless
