// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/video_codecs.h"

#include <array>
#include <charconv>
#include <numeric>

#include "hosts/common/echo.h"
#include "platform/clock.h"

namespace hosts::headless {
namespace {

// Turns what is asked of a video into checked settings, and those settings into ffmpeg arguments.
// One table of codecs answers which names are known, which containers hold a codec and how it is
// encoded. The parsers change their outputs only when the text is accepted, and return an empty
// string for success, else the reason. ChooseContainer should run before EncoderArguments, since
// it fills in a codec left unset to suit the container. In the rate that RetraceOfPicture takes, a
// numerator of 0 means one picture for each retrace.
constexpr int kSmallestWidth = 320;
// Only the width is bounded, since the 4:3 test in ParseFourByThree then fixes the height: 320
// gives 240 and 4096 gives 3072.
constexpr int kLargestWidth = 4096;

struct Codec {
  VideoCodec codec;
  const char* name;
  // The encoder with its settings: at a quality where the show's flat colours and sharp edges
  // keep, at the encoder's fastest (most pictures are like the one before); and lossless.
  std::vector<std::string> lossy;
  std::vector<std::string> lossless;
  // With this and in_webm both false, as for FFV1, a codec goes in an .mkv alone; Holds accepts
  // every codec there.
  bool in_mp4;
  bool in_webm;
};

// Built once, on first use, so the references that Of hands out stay valid while the program runs.
// The first entry is also the one Of falls back on.
const std::array<Codec, 5>& Codecs() {
  static const std::array<Codec, 5> codecs = {{
      {VideoCodec::kH264,
       "h264",
       {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "16", "-threads", "4"},
       {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-threads", "4"},
       true,
       false},
      {VideoCodec::kH265,
       "h265",
       {"-c:v", "libx265", "-preset", "ultrafast", "-crf", "18", "-x265-params", "log-level=error"},
       {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "lossless=1:log-level=error"},
       true,
       false},
      {VideoCodec::kVp9,
       "vp9",
       {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-crf",
        "20", "-b:v", "0", "-threads", "4"},
       {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
        "-lossless", "1", "-threads", "4"},
       true,
       true},
      // SVT-AV1 at its fastest; libaom has the lossless mode (and is slow at it).
      {VideoCodec::kAv1,
       "av1",
       {"-c:v", "libsvtav1", "-preset", "12", "-crf", "30"},
       {"-c:v", "libaom-av1", "-cpu-used", "8", "-row-mt", "1", "-aom-params", "lossless=1",
        "-threads", "4"},
       true,
       true},
      {VideoCodec::kFfv1,
       "ffv1",
       {"-c:v", "ffv1", "-level", "3", "-slices", "4", "-threads", "4"},
       {"-c:v", "ffv1", "-level", "3", "-slices", "4", "-threads", "4"},
       false,
       false},
  }};
  return codecs;
}

const Codec& Of(VideoCodec codec) {
  for (const Codec& c : Codecs()) {
    if (c.codec == codec) return c;
  }
  return Codecs()[0];
}

bool Holds(VideoContainer container, VideoCodec codec) {
  switch (container) {
    case VideoContainer::kMp4:
      return Of(codec).in_mp4;
    case VideoContainer::kWebm:
      return Of(codec).in_webm;
    case VideoContainer::kMatroska:
      return true;
  }
  return false;
}

// Ignores ASCII case in `path` only, so `end` must be given in lower case: 'CLIP.MP4' ends with
// '.mp4'.
bool EndsWith(const std::string& path, std::string_view end) {
  if (path.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = path[path.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != end[i]) return false;
  }
  return true;
}

// Succeeds only if the number takes up the whole text: '12a', an empty text and a value too large
// for int all fail. A leading minus is accepted, so callers rule out negative numbers themselves.
bool Whole(std::string_view text, int& n) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<VideoCodec> CodecNamed(std::string_view name) {
  for (const Codec& c : Codecs()) {
    if (name == c.name) return c.codec;
  }
  return std::nullopt;
}

const char* CodecName(VideoCodec codec) {
  return Of(codec).name;
}

std::string ParseFourByThree(std::string_view text, int& width, int& height, bool even) {
  const std::size_t x = text.find('x');
  int w = 0;
  int h = 0;
  const std::string why = "'" + Echo(text) +
                          "' is not a size WxH of the 4:3 shape from 320x240 to " + "4096x3072" +
                          (even ? ", both even" : "") + " (640x480, 1280x960, 1440x1080)";
  // The shape is compared by cross-multiplying, with no rounding: 1440x1080 gives 4320 on both
  // sides. 324x243 has the shape too, but is refused when `even` is set.
  if (x == std::string_view::npos || !Whole(text.substr(0, x), w) ||
      !Whole(text.substr(x + 1), h) || w < kSmallestWidth || w > kLargestWidth ||
      static_cast<long>(w) * 3 != static_cast<long>(h) * 4 ||
      (even && (w % 2 != 0 || h % 2 != 0))) {
    return why;
  }
  width = w;
  height = h;
  return "";
}

std::string ParsePictureRate(std::string_view text, PictureRate& rate) {
  const std::string why = "'" + Echo(text) + "' is not a number of pictures a second from 1 to " +
                          "70.086 (the display's rate), with at most three decimals";
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view decimals =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  int units = 0;
  int thousandths = 0;
  // '30.' and '.5' are refused because Whole fails on an empty part. The sign tests catch '25.-5',
  // whose decimals parse as -5.
  if (!Whole(whole, units) || decimals.size() > 3 ||
      (point != std::string_view::npos && !Whole(decimals, thousandths)) || units < 0 ||
      thousandths < 0) {
    return why;
  }
  // Pads the decimals to thousandths: '29.97' gives 97, one step makes it 970, and milli becomes
  // 29970.
  for (std::size_t i = decimals.size(); i < 3; ++i) thousandths *= 10;
  const std::int64_t milli = static_cast<std::int64_t>(units) * 1000 + thousandths;
  // The display's rate, 70.0863 Hz, as three decimals give it.
  const std::int64_t display_milli =
      (platform::kFrameRateNumerator * 1000 + platform::kFrameRateDenominator / 2) /
      platform::kFrameRateDenominator;
  if (milli < 1000 || milli > display_milli) return why;
  // 70.086 is a rounded form of the display's rate. The default rate, numerator 0, keeps pictures
  // and retraces one for one, where the rounded fraction would slowly drift.
  if (milli == display_milli) {
    rate = {};
    return "";
  }
  // Lowest terms: 29970 and 1000 share 10, which gives 2997/100.
  const std::int64_t common = std::gcd(milli, std::int64_t{1000});
  rate = {milli / common, 1000 / common};
  return "";
}

std::string ChooseContainer(const std::string& path, VideoSettings& settings,
                            VideoContainer& container) {
  const bool dev_null = path == "/dev/null";
  if (EndsWith(path, ".mp4")) {
    container = VideoContainer::kMp4;
  } else if (EndsWith(path, ".mkv")) {
    container = VideoContainer::kMatroska;
  } else if (EndsWith(path, ".webm")) {
    container = VideoContainer::kWebm;
  } else if (dev_null) {
    // Nothing is kept: the file is made as an .mp4 would be, or as an .mkv for what an .mp4
    // cannot hold.
    container = !settings.codec || Of(*settings.codec).in_mp4 ? VideoContainer::kMp4
                                                              : VideoContainer::kMatroska;
  } else {
    return "'" + EchoPath(path) +
           "' is not an .mp4, .mkv or .webm file (the extension chooses the container)";
  }
  // Set before Holds reads it, and left in `settings` for EncoderArguments.
  if (!settings.codec) {
    settings.codec = container == VideoContainer::kWebm ? VideoCodec::kVp9 : VideoCodec::kH264;
  }
  if (!Holds(container, *settings.codec)) {
    // Matroska never fails Holds, so two names are enough. The codec lists are written by hand and
    // have to follow in_mp4 and in_webm when the table changes.
    const char* name = container == VideoContainer::kMp4 ? "an .mp4" : "a .webm";
    const char* others =
        container == VideoContainer::kMp4 ? "h264, h265, vp9 or av1" : "vp9 or av1";
    return std::string(name) + " file cannot hold " + CodecName(*settings.codec) + " (it holds " +
           others + "; an .mkv file holds every codec)";
  }
  return "";
}

std::vector<std::string> EncoderArguments(const VideoSettings& settings, VideoContainer container) {
  const Codec& codec = Of(settings.codec.value_or(VideoCodec::kH264));
  // A copy, so that what is added below leaves the shared table as it was.
  std::vector<std::string> args = settings.lossless ? codec.lossless : codec.lossy;
  // The pictures are BT.601 in the limited range, as made here.
  args.insert(args.end(), {"-colorspace", "smpte170m", "-color_range", "tv"});
  switch (container) {
    case VideoContainer::kMp4:
      // H.265 tagged as the players that look for it in an .mp4 want it.
      if (codec.codec == VideoCodec::kH265) args.insert(args.end(), {"-tag:v", "hvc1"});
      args.insert(args.end(), {"-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k", "-f", "mp4"});
      break;
    case VideoContainer::kWebm:
      args.insert(args.end(), {"-c:a", "libopus", "-b:a", "192k", "-f", "webm"});
      break;
    case VideoContainer::kMatroska:
      // The sound kept as heard, bit for bit.
      args.insert(args.end(), {"-c:a", "flac", "-f", "matroska"});
      break;
  }
  return args;
}

std::int64_t RetraceOfPicture(std::int64_t k, const PictureRate& rate) {
  // Dealt with first, as a numerator of 0 would make `under` 0 and divide by it.
  if (rate.numerator == 0) return k;
  // k / rate seconds is k x denominator x 25175000 / (numerator x 359200) retraces, rounded.
  const std::int64_t over = k * rate.denominator * platform::kFrameRateNumerator;
  const std::int64_t under = rate.numerator * platform::kFrameRateDenominator;
  // Adding half the divisor rounds to the nearest for k from 0 up. At 30/1, pictures 0 to 3 fall
  // at 0, 2.34, 4.67 and 7.01 retraces, and show retraces 0, 2, 5 and 7.
  return (2 * over + under) / (2 * under);
}

}  // namespace hosts::headless
