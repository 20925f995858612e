// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/video_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "hosts/common/output_files.h"
#include "hosts/common/signals.h"
#include "hosts/headless/avi_stream.h"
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
  pid_t encoder = -1;
  int stream_fd = -1;  // the encoder's standard input
  int log_fd = -1;     // what the encoder says, kept in memory
  OutputFile file;     // the temporary the encoder writes; moved into place at the end
  std::int64_t frames_sent = 0;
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
  while (size > 0) {
    const ssize_t n = ::write(video.stream_fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (SignalsCaught() >= 2) {
        video.given_up = true;
        return false;
      }
    } else {
      video.broken = true;
      return false;
    }
  }
  return true;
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

// Moves fd to `target` in the encoder's process, clearing close-on-exec.
void MoveFd(int fd, int target) {
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

// What the encoder said last, as one short line without control bytes.
std::string EncoderSays() {
  std::string log;
  if (video.log_fd >= 0 && ::lseek(video.log_fd, 0, SEEK_SET) == 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(video.log_fd, buffer, sizeof buffer)) > 0) {
      log.append(buffer, static_cast<std::size_t>(n));
      if (log.size() > 65536) log.erase(0, log.size() - 65536);
    }
  }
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
  // "[mp4 @ 0x55d1c0] reason": the reason.
  if (!last.empty() && last[0] == '[') {
    if (const std::size_t close = last.find("] "); close != std::string::npos) {
      last.erase(0, close + 2);
    }
  }
  // The temporary's name is of no use to a reader.
  if (const std::size_t at = last.find(video.file.temporary);
      !video.file.temporary.empty() && at != std::string::npos) {
    last.replace(at, video.file.temporary.size(), "the video");
  }
  for (char& c : last) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  if (last.size() > 200) last.resize(200);
  return last;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Waits for the encoder to finish the file. A second signal (the first ended the show) stops it
// at once, and the video is given up.
int WaitForEncoder() {
  if (SignalsCaught() >= 2) video.given_up = true;
  if (video.given_up) ::kill(video.encoder, SIGKILL);
  int status = 0;
  for (;;) {
    if (::waitpid(video.encoder, &status, 0) == video.encoder) break;
    if (errno != EINTR) return -1;
    if (SignalsCaught() >= 2 && !video.given_up) {
      video.given_up = true;
      ::kill(video.encoder, SIGKILL);
    }
  }
  video.encoder = -1;
  return status;
}

}  // namespace

bool HaveVideoEncoder() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (folder.empty()) folder = ".";
    const std::string program = folder + "/ffmpeg";
    struct stat st {};
    if (::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(program.c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

bool StartVideo(const std::string& path, std::string& error) {
  video = Video{};
  if (!OpenOutput(path, video.file)) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  // The encoder writes the file itself.
  std::fclose(video.file.stream);
  video.file.stream = nullptr;
  int stream[2];
  video.log_fd = ::memfd_create("vorn-capture-encoder-log", MFD_CLOEXEC);
  if (::pipe2(stream, O_CLOEXEC) != 0 || video.log_fd < 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    DiscardOutput(video.file);
    return false;
  }
  // Room for a few frames in the pipe, so that this program and the encoder run side by side.
  ::fcntl(stream[1], F_SETPIPE_SZ, 1 << 20);
  // The encoder writes the temporary, or /dev/null itself, where the format is not told by a
  // name's extension.
  const std::string target = video.file.temporary.empty() ? path : video.file.temporary;
  // The frames are enlarged here already, and most of them are like the one before: the
  // encoder's fastest settings do. A file that cannot be written ends it at once (-xerror). The
  // second input, empty, is there for ffmpeg 5, which reads an input on a thread of its own
  // (reading while it encodes) only when it has several.
  std::vector<const char*> args = {"ffmpeg",
                                   "-nostdin",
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
                                   "0",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "ultrafast",
                                   "-crf",
                                   "16",
                                   "-threads",
                                   "4",
                                   "-colorspace",
                                   "smpte170m",
                                   "-color_range",
                                   "tv",
                                   "-c:a",
                                   "aac",
                                   "-aac_coder",
                                   "fast",
                                   "-b:a",
                                   "192k"};
  if (video.file.temporary.empty()) args.insert(args.end(), {"-f", "mp4"});
  args.push_back(target.c_str());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    ::close(stream[0]);
    ::close(stream[1]);
    DiscardOutput(video.file);
    return false;
  }
  if (pid == 0) {
    // Out of the terminal's session: its Ctrl+C is for this program, which ends the video.
    ::setsid();
    ::signal(SIGPIPE, SIG_DFL);
    const int stream_in = ::fcntl(stream[0], F_DUPFD, 10);
    const int log = ::fcntl(video.log_fd, F_DUPFD, 10);
    const int null = ::open("/dev/null", O_WRONLY);
    MoveFd(stream_in, 0);
    if (null >= 0) MoveFd(null, 1);
    MoveFd(log, 2);
    ::execvp(args[0], const_cast<char* const*>(args.data()));
    ::_exit(127);
  }
  ::close(stream[0]);
  video.encoder = pid;
  video.stream_fd = stream[1];
  video.on = true;
  const std::vector<std::uint8_t> head =
      AviHead({kVideoWidth, kVideoHeight, static_cast<std::uint32_t>(platform::kFrameRateNumerator),
               static_cast<std::uint32_t>(platform::kFrameRateDenominator),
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
  for (; video.frames_sent <= frame; ++video.frames_sent) {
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
  CloseFd(video.stream_fd);
  const int status = WaitForEncoder();
  const bool given_up = video.given_up;
  const bool encoded =
      !video.broken && !given_up && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // (/dev/null, written in place, has nothing to move.)
  if (encoded && (video.file.temporary.empty() || CommitOutput(video.file))) {
    CloseFd(video.log_fd);
    return;
  }
  const int error = errno;
  std::string reason;
  if (!given_up && !encoded) reason = "ffmpeg: " + EncoderSays();
  DiscardOutput(video.file);
  if (!given_up) {
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127) {
      reason = "ffmpeg could not be started";
    } else if (!encoded) {
      if (reason == "ffmpeg: ") reason = "ffmpeg stopped without saying why";
    } else {
      reason = std::strerror(error);
    }
    OutputFailed("--video", video.file.path, reason);
  }
  CloseFd(video.log_fd);
}

}  // namespace hosts::headless
