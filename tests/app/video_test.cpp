// SPDX-License-Identifier: GPL-2.0-or-later
// The show as a video (--video): made in one pass with its sound, each of its pictures the
// display at that retrace as --frames saves it, enlarged to 640x480, its sound the one --wav
// writes; and a signal during it leaves a shorter video or none, and nothing else.
#include <gtest/gtest.h>
#include <signal.h>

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
