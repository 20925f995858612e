// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/video_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "hosts/headless/output_files.h"

namespace hosts::headless {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Video {
  bool on = false;
  pid_t encoder = -1;
  int pipe_fd = -1;
  bool broken = false;
  std::string path;
  std::string sound;
  bool sound_is_temporary = false;
  std::string silent_video;
  std::vector<unsigned char> frame;
};

Video video;

// Runs a program (no shell) and returns its exit status, or -1.
int RunAndWait(const std::vector<std::string>& argv) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) ::dup2(devnull, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool StartVideo(const std::string& path, const std::string& sound_wav, bool sound_is_temporary,
                std::string& error) {
  if (RunAndWait({"ffmpeg", "-loglevel", "quiet", "-version"}) != 0) {
    error = "ffmpeg is needed for --video (apt-get install ffmpeg)";
    return false;
  }
  video = Video{};
  video.path = path;
  video.sound = sound_wav;
  video.sound_is_temporary = sound_is_temporary;
  video.silent_video = path + ".frames.mkv";
  int fds[2];
  if (::pipe(fds) != 0) {
    error = "cannot start ffmpeg";
    return false;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = "cannot start ffmpeg";
    return false;
  }
  if (pid == 0) {
    ::dup2(fds[0], 0);
    ::close(fds[0]);
    ::close(fds[1]);
    const char* args[] = {"ffmpeg",
                          "-loglevel",
                          "error",
                          "-y",
                          "-f",
                          "rawvideo",
                          "-pix_fmt",
                          "rgb24",
                          "-s",
                          "640x480",
                          "-framerate",
                          "25175000/359200",
                          "-i",
                          "-",
                          "-c:v",
                          "libx264",
                          "-preset",
                          "veryfast",
                          "-crf",
                          "16",
                          "-pix_fmt",
                          "yuv420p",
                          video.silent_video.c_str(),
                          nullptr};
    ::execvp(args[0], const_cast<char* const*>(args));
    ::_exit(127);
  }
  ::close(fds[0]);
  video.encoder = pid;
  video.pipe_fd = fds[1];
  video.on = true;
  video.frame.resize(static_cast<std::size_t>(kWidth * kHeight * 3));
  return true;
}

bool VideoOn() {
  return video.on;
}

void AddVideoFrame(const platform::DisplayImage& image) {
  if (!video.on || video.broken) return;
  // Nearest-neighbour scaling to 640x480: the picture keeps its 4:3 shape.
  for (int y = 0; y < kHeight; ++y) {
    const int sy = y * image.height / kHeight;
    for (int x = 0; x < kWidth; ++x) {
      const int sx = x * image.width / kWidth;
      const std::uint32_t p = image.pixels[static_cast<std::size_t>(sy * image.width + sx)];
      unsigned char* out = &video.frame[static_cast<std::size_t>((y * kWidth + x) * 3)];
      out[0] = static_cast<unsigned char>(p >> 16);
      out[1] = static_cast<unsigned char>(p >> 8);
      out[2] = static_cast<unsigned char>(p);
    }
  }
  std::size_t done = 0;
  while (done < video.frame.size()) {
    const ssize_t n = ::write(video.pipe_fd, video.frame.data() + done, video.frame.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      video.broken = true;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void FinishVideo() {
  if (!video.on) return;
  video.on = false;
  ::close(video.pipe_fd);
  int status = 0;
  while (::waitpid(video.encoder, &status, 0) < 0 && errno == EINTR) {
  }
  if (video.broken || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    OutputFailed("--video", video.path, "ffmpeg could not encode the frames");
    std::remove(video.silent_video.c_str());
    if (video.sound_is_temporary) std::remove(video.sound.c_str());
    return;
  }
  struct stat st {};
  const bool have_sound = ::stat(video.sound.c_str(), &st) == 0 && st.st_size > 44;
  const int muxed = have_sound
                        ? RunAndWait({"ffmpeg", "-loglevel", "error", "-y", "-i",
                                      video.silent_video, "-i", video.sound, "-c:v", "copy", "-c:a",
                                      "aac", "-b:a", "192k", "-shortest", video.path})
                        : RunAndWait({"ffmpeg", "-loglevel", "error", "-y", "-i",
                                      video.silent_video, "-c:v", "copy", video.path});
  std::remove(video.silent_video.c_str());
  if (video.sound_is_temporary) std::remove(video.sound.c_str());
  if (muxed != 0) OutputFailed("--video", video.path, "ffmpeg could not add the sound");
}

}  // namespace hosts::headless
