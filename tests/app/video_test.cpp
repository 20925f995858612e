// SPDX-License-Identifier: GPL-2.0-or-later
// The show as a video (--video): made in one pass with its sound, each of its pictures the
// display at that retrace as --frames saves it, enlarged to 640x480, its sound the one --wav
// writes; and a signal during it leaves a shorter video or none, and nothing else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/capture_run.h"
#include "support/data_cases.h"
#include "support/processes.h"

namespace {

using namespace std::chrono_literals;
using vorn_test::FileExists;
using vorn_test::FreshDirectory;
using vorn_test::RunProcess;

bool HaveFfmpeg() {
  return vorn_test::OnPath("ffmpeg") && vorn_test::OnPath("ffprobe");
}

// Picture n of the video (the first is 0), decoded to RGB.
std::optional<vorn_test::Image> VideoPicture(const std::string& video, long n) {
  const std::string png = video + "-" + std::to_string(n) + ".png";
  const auto run = RunProcess({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", video, "-vf",
                               "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1", png});
  if (run.exit_code != 0) return std::nullopt;
  return vorn_test::ReadPng(png);
}

// How far a 640x480 picture is from a display frame enlarged with sharp pixels (each output
// pixel the display pixel under it): the mean difference of a colour component.
double Distance(const vorn_test::Image& picture, const vorn_test::Image& frame) {
  double sum = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t a = picture.At(x, y);
      const std::uint32_t b =
          frame.At(x * frame.width / picture.width, y * frame.height / picture.height);
      for (const int shift : {16, 8, 0}) {
        sum += std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
      }
    }
  }
  return sum / (3.0 * picture.width * picture.height);
}

// The left channel of 16-bit stereo sound.
std::vector<double> Left(const std::string& bytes, std::size_t from) {
  std::vector<double> left;
  for (std::size_t i = from; i + 4 <= bytes.size(); i += 4) {
    left.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  }
  return left;
}

// The offset (in samples, -range..range) at which b best matches a's stretch [at, at + n), and
// how well (the normalised correlation).
std::pair<long, double> BestOffset(const std::vector<double>& a, const std::vector<double>& b,
                                   std::size_t at, std::size_t n, long range) {
  std::pair<long, double> best{0, -2};
  for (long offset = -range; offset <= range; ++offset) {
    double ab = 0;
    double aa = 0;
    double bb = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      const double x = a[i];
      const double y = b[static_cast<std::size_t>(static_cast<long>(i) + offset)];
      ab += x * y;
      aa += x * x;
      bb += y * y;
    }
    const double c = ab / std::sqrt(aa * bb + 1e-9);
    if (c > best.second) best = {offset, c};
  }
  return best;
}

TEST(CaptureVideo, ItsPicturesAndSoundAreTheFramesAndTheSoundAsCaptured) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are needed (apt-get install ffmpeg)";
  const std::string dir = FreshDirectory("capture-video");
  const std::string video = dir + "/show.mp4";
  const std::string wav = dir + "/sound.wav";
  // Retraces in the fade-in, in the scroller, in the fade-out and on the end screen.
  const std::vector<long> retraces = {40, 300, 301, 302, 800, 1000};
  std::string frames;
  for (const long r : retraces)
    frames += (frames.empty() ? "" : ",") + std::to_string(r - 1) + "-" + std::to_string(r + 1);
  const auto run = vorn_test::RunCapture(
      "capture-video-run", {"--keys", vorn_test::KeysEndingShowAt(8), "--video", video, "--wav",
                            wav, "--frames", frames});
  ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
  EXPECT_EQ(run.process.err, "");
  EXPECT_EQ(vorn_test::TemporariesIn(dir), std::vector<std::string>{});

  const auto probe =
      RunProcess({"ffprobe", "-v", "error", "-show_entries",
                  "stream=codec_type,width,height,display_aspect_ratio", "-of", "csv=p=0", video});
  EXPECT_NE(probe.out.find("video,640,480"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("audio"), std::string::npos) << probe.out;

  // Picture n is retrace n: it is nearer to that frame than to the ones before and after it.
  for (const long r : retraces) {
    const auto picture = VideoPicture(video, r);
    ASSERT_TRUE(picture) << r;
    ASSERT_EQ(picture->width, 640);
    ASSERT_EQ(picture->height, 480);
    const auto frame = vorn_test::ReadFrame(run.out_dir, r);
    const auto before = vorn_test::ReadFrame(run.out_dir, r - 1);
    const auto after = vorn_test::ReadFrame(run.out_dir, r + 1);
    ASSERT_TRUE(frame && before && after) << r;
    const double d = Distance(*picture, *frame);
    EXPECT_LT(d, 3.0) << "retrace " << r;
    for (const auto* other : {&*before, &*after}) {
      if (other->rgb != frame->rgb) {
        EXPECT_LT(d, Distance(*picture, *other)) << "retrace " << r;
      }
    }
  }

  // The sound is the WAV file's, sample for sample in time.
  const std::string decoded = dir + "/decoded.raw";
  ASSERT_EQ(RunProcess({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", video, "-f",
                        "s16le", "-ac", "2", "-ar", "48000", decoded})
                .exit_code,
            0);
  const std::vector<double> heard = Left(vorn_test::ReadFile(wav), 44);
  const std::vector<double> in_video = Left(vorn_test::ReadFile(decoded), 0);
  ASSERT_GT(heard.size(), 48000u * 8);
  EXPECT_NEAR(static_cast<double>(in_video.size()), static_cast<double>(heard.size()), 2048);
  for (const double seconds : {3.0, 6.5}) {
    const auto [offset, match] =
        BestOffset(heard, in_video, static_cast<std::size_t>(seconds * 48000), 4800, 480);
    EXPECT_EQ(offset, 0) << "at " << seconds << " s";
    EXPECT_GT(match, 0.99) << "at " << seconds << " s";
  }
}

// What ffprobe says of a video: each stream's "codec_name,codec_type,width,height,packets" and
// the file's length in seconds.
struct Probed {
  std::string streams;
  double seconds = 0;
};

Probed Probe(const std::string& video) {
  Probed probed;
  probed.streams = RunProcess({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                               "stream=codec_type,codec_name,width,height,nb_read_packets", "-of",
                               "csv=p=0", video})
                       .out;
  const auto length = RunProcess(
      {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", video});
  probed.seconds = std::atof(length.out.c_str());
  return probed;
}

// The pictures in the video stream, from ffprobe's "CODEC,video,W,H,PACKETS" line.
long PictureCount(const Probed& probed) {
  const std::size_t at = probed.streams.find(",video,");
  if (at == std::string::npos) return -1;
  const std::string line = probed.streams.substr(at, probed.streams.find('\n', at) - at);
  return std::atol(line.c_str() + line.rfind(',') + 1);
}

// A whole show as one recording, as README's recipe makes it: the menus, one pass of the song
// (@song-end), a key, the end screen; in each container, at its size and rate, with its sound.
struct Recording {
  const char* name;
  const char* file;
  std::vector<std::string> args;
  const char* streams;  // what ffprobe names of the pictures: "CODEC,video,W,H"
  const char* audio;    // and of the sound's codec
  double rate;          // pictures a second
};

void PrintTo(const Recording& c, std::ostream* os) {
  *os << c.name;
}

class WholeShowCase : public ::testing::TestWithParam<Recording> {};

TEST_P(WholeShowCase, IsOneFileOfItsSizeRateAndLength) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are needed (apt-get install ffmpeg)";
  const Recording& c = GetParam();
  const std::string dir = FreshDirectory(std::string("whole-show/") + c.name);
  const std::string video = dir + "/" + c.file;
  std::vector<std::string> args = {"--keys", "1 1 1 4 @song-end Space", "--video", video};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const auto run = vorn_test::RunCapture(std::string("whole-show/") + c.name + "-run", args);
  ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
  EXPECT_EQ(run.process.err, "");
  const double seconds = vorn_test::ReadSummary(run.out_dir).at("virtual_seconds").number;
  // The song's pass, the fade-out and the end screen: well over two minutes.
  EXPECT_GT(seconds, 135.0);
  const Probed probed = Probe(video);
  EXPECT_NE(probed.streams.find(c.streams), std::string::npos) << probed.streams;
  EXPECT_NE(probed.streams.find(std::string(c.audio) + ",audio"), std::string::npos)
      << probed.streams;
  EXPECT_NEAR(probed.seconds, seconds, 0.1);
  EXPECT_NEAR(static_cast<double>(PictureCount(probed)), seconds * c.rate, 2.0) << probed.streams;
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, WholeShowCase,
    ::testing::Values(Recording{"mp4",
                                "show.mp4",
                                {"--video-size", "320x240", "--fps", "60"},
                                "h264,video,320,240",
                                "aac",
                                60.0},
                      Recording{"mkv",
                                "show.mkv",
                                {"--video-size", "320x240", "--fps", "50", "--video-codec", "ffv1"},
                                "ffv1,video,320,240",
                                "flac",
                                50.0},
                      // VP9 and the display's own rate, a picture a retrace.
                      Recording{"webm",
                                "show.webm",
                                {"--video-size", "320x240"},
                                "vp9,video,320,240",
                                "opus",
                                25175000.0 / 359200.0}),
    [](const ::testing::TestParamInfo<Recording>& p) { return std::string(p.param.name); });

// At another rate, each picture is the retrace nearest its time; at 1280x960 every display pixel
// of the picture takes four columns. (FFV1 keeps the pictures as they were given.)
TEST(CaptureVideo, AtAnotherRateEachPictureIsTheNearestRetrace) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are needed (apt-get install ffmpeg)";
  const std::string dir = FreshDirectory("capture-video-rate");
  const std::string video = dir + "/show.mkv";
  // Pictures in the fade-in, and in the scroller, where each retrace differs from the next.
  const std::vector<long> pictures = {20, 150, 151};
  std::string frames;
  for (const long k : pictures) {
    const long r = (k * 25175000 * 2 / 50 + 359200) / (2 * 359200);
    frames += (frames.empty() ? "" : ",") + std::to_string(r - 1) + "-" + std::to_string(r + 1);
  }
  const auto run = vorn_test::RunCapture(
      "capture-video-rate-run",
      {"--keys", vorn_test::KeysEndingShowAt(5), "--video", video, "--video-size", "1280x960",
       "--fps", "50", "--video-codec", "ffv1", "--frames", frames});
  ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
  for (const long k : pictures) {
    const long r = (k * 25175000 * 2 / 50 + 359200) / (2 * 359200);
    const auto picture = VideoPicture(video, k);
    ASSERT_TRUE(picture) << k;
    ASSERT_EQ(picture->width, 1280);
    ASSERT_EQ(picture->height, 960);
    const auto frame = vorn_test::ReadFrame(run.out_dir, r);
    ASSERT_TRUE(frame) << r;
    const double d = Distance(*picture, *frame);
    EXPECT_LT(d, 3.0) << "picture " << k;
    for (const long other : {r - 1, r + 1}) {
      const auto near = vorn_test::ReadFrame(run.out_dir, other);
      ASSERT_TRUE(near);
      if (near->rgb != frame->rgb) {
        EXPECT_LT(d, Distance(*picture, *near)) << "picture " << k;
      }
    }
    // Whole columns: the four output pixels of a display pixel are alike.
    int uneven = 0;
    for (int y = 0; y < 960; y += 7) {
      for (int x = 0; x < 1280; ++x) {
        if (picture->At(x, y) != picture->At(x - x % 4, y)) ++uneven;
      }
    }
    EXPECT_EQ(uneven, 0) << "picture " << k;
  }
}

// Each codec in a container that holds it, and the lossless mode, as ffprobe sees the file.
struct CodecCase {
  const char* name;
  const char* file;
  std::vector<std::string> args;
  const char* stream;  // what ffprobe says of the video stream
};

void PrintTo(const CodecCase& c, std::ostream* os) {
  *os << c.name;
}

class VideoCodecCase : public ::testing::TestWithParam<CodecCase> {};

TEST_P(VideoCodecCase, TheFileHoldsIt) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are needed (apt-get install ffmpeg)";
  const CodecCase& c = GetParam();
  const std::string dir = FreshDirectory(std::string("video-codec/") + c.name);
  const std::string video = dir + "/" + c.file;
  std::vector<std::string> args = {
      "--keys", vorn_test::KeysEndingShowAt(1), "--video", video, "--video-size", "320x240"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const auto run = vorn_test::RunCapture(std::string("video-codec/") + c.name + "-run", args);
  ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
  const auto probe = RunProcess({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                 "stream=codec_name,codec_tag_string,profile,width,height", "-of",
                                 "csv=p=0", video});
  EXPECT_EQ(probe.out, std::string(c.stream) + "\n");
  // It decodes from start to end.
  const auto check =
      RunProcess({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", video, "-f", "null", "-"});
  EXPECT_EQ(check.exit_code, 0) << check.err;
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, VideoCodecCase,
    ::testing::Values(
        CodecCase{"h265", "show.mp4", {"--video-codec", "h265"}, "hevc,Main,hvc1,320,240"},
        CodecCase{"vp9InMp4", "show.mp4", {"--video-codec", "vp9"}, "vp9,Profile 0,vp09,320,240"},
        CodecCase{"av1", "show.webm", {"--video-codec", "av1"}, "av1,Main,[0][0][0][0],320,240"},
        CodecCase{"h264Lossless",
                  "show.mkv",
                  {"--lossless"},
                  "h264,High 4:4:4 Predictive,[0][0][0][0],320,240"}),
    [](const ::testing::TestParamInfo<CodecCase>& p) { return std::string(p.param.name); });

// When ffmpeg fails, its own last line is said whole, however long: here a stand-in on the PATH
// that fails as an encoder would.
TEST(CaptureVideo, AFailingEncoderIsQuotedWhole) {
  const std::string dir = FreshDirectory("capture-video-failing");
  const std::string reason(300, 'x');
  const std::string script = "#!/bin/sh\necho 'a first line' >&2\necho '[webm @ 0x5555] " + reason +
                             " (Invalid argument)' >&2\nexit 1\n";
  vorn_test::WriteFile(dir + "/ffmpeg", std::vector<std::uint8_t>(script.begin(), script.end()));
  ::chmod((dir + "/ffmpeg").c_str(), 0755);
  const auto run = RunProcess(
      {VORN_CAPTURE, "--keys", vorn_test::KeysEndingShowAt(1), "--video", dir + "/show.webm"},
      {"PATH=" + dir + ":/usr/bin:/bin"});
  EXPECT_EQ(run.exit_code, vorn_test::kOutputFailed);
  EXPECT_NE(run.err.find(": ffmpeg: [webm @ 0x5555] " + reason + " (Invalid argument)"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(FileExists(dir + "/show.webm"));
}

// The terminal's Ctrl+C reaches the whole foreground process group; the encoder is out of it.
// One signal ends the show and keeps the video made so far, whole; a second one, while the
// encoder finishes, gives it up. Either way no temporary is left.
struct VideoSignal {
  const char* name;
  int signal;
  bool twice;
};

void PrintTo(const VideoSignal& c, std::ostream* os) {
  *os << c.name;
}

class VideoSignalCase : public ::testing::TestWithParam<VideoSignal> {};

TEST_P(VideoSignalCase, LeavesAShorterVideoOrNone) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are needed (apt-get install ffmpeg)";
  const VideoSignal& c = GetParam();
  const std::string dir = FreshDirectory(std::string("capture-video-signal/") + c.name);
  const std::string video = dir + "/show.mp4";
  vorn_test::Launch launch;
  launch.own_process_group = true;
  // No key ends the show: it goes on until the signal.
  vorn_test::Background run(
      {VORN_CAPTURE, "--keys", vorn_test::kSetupKeys, "--max-seconds", "100000", "--video", video},
      dir, launch);
  ASSERT_TRUE(run.Started());
  // The encoder is writing: its file grows.
  const auto until = std::chrono::steady_clock::now() + 60s;
  std::string temporary;
  while (run.Running() && std::chrono::steady_clock::now() < until) {
    temporary = vorn_test::OutputBeingWritten(video);
    if (!temporary.empty() && vorn_test::ReadFile(temporary).size() > 100000) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(run.Running()) << run.Err();
  ASSERT_FALSE(temporary.empty());
  run.SignalGroup(c.signal);
  if (c.twice) {
    std::this_thread::sleep_for(5ms);
    run.SignalGroup(c.signal);
  }
  const std::optional<int> code = run.Wait(30);
  ASSERT_TRUE(code) << "still running 30 s after the signal";
  EXPECT_EQ(*code, 128 + c.signal) << run.Err();
  EXPECT_EQ(run.Err(), "");
  EXPECT_EQ(vorn_test::TemporariesIn(dir), std::vector<std::string>{});
  if (!FileExists(video)) {
    EXPECT_TRUE(c.twice) << "one signal keeps the video made so far";
    return;
  }
  // A whole video: it decodes from start to end, with pictures and sound.
  const auto check =
      RunProcess({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", video, "-f", "null", "-"});
  EXPECT_EQ(check.exit_code, 0) << check.err;
  EXPECT_EQ(check.err, "");
  const auto probe = RunProcess({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                 "stream=codec_type,nb_read_frames", "-of", "csv=p=0", video});
  EXPECT_NE(probe.out.find("video,"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("audio,"), std::string::npos) << probe.out;
}

INSTANTIATE_TEST_SUITE_P(Hardening, VideoSignalCase,
                         ::testing::Values(VideoSignal{"sigint", SIGINT, false},
                                           VideoSignal{"sigterm", SIGTERM, false},
                                           VideoSignal{"sighup", SIGHUP, false},
                                           VideoSignal{"sigintTwice", SIGINT, true}),
                         [](const ::testing::TestParamInfo<VideoSignal>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
