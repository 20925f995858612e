// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/data_cases.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "driver/driver_file.h"
#include "support/processes.h"

namespace vorn_test {
namespace {

using namespace std::chrono_literals;

// Prepares data folders for bad-input cases and turns headless runs into values a test can check.
// DataFolder hands each FileShape to Place, which makes the file, folder, pipe or link. The
// shipped driver file can be split into head and plain image, changed, and joined again by
// DriverFile. RunShow starts the capture program, then fills a ShowRun from the summary, trace and
// sound file left in the run's folder.
void MakeReadableByAll(const std::string& path) {
  ::chmod(path.c_str(), 0755);
}

void Place(const std::string& path, const FileShape& shape) {
  switch (shape.kind) {
    case FileShape::Kind::kMissing:
      return;
    case FileShape::Kind::kDirectory:
      std::filesystem::create_directories(path);
      MakeReadableByAll(path);
      return;
    case FileShape::Kind::kZeros: {
      // A sparse file: every byte reads as zero.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        if (::ftruncate(fd, static_cast<off_t>(shape.length)) != 0) std::perror("ftruncate");
        ::close(fd);
      }
      return;
    }
    case FileShape::Kind::kFifo:
      ::mkfifo(path.c_str(), 0644);
      return;
    // The link is made without looking at its target, so it may dangle or point at itself. Unlike
    // the plain system calls above, create_symlink throws when it fails.
    case FileShape::Kind::kLink:
      std::filesystem::create_symlink(shape.target, path);
      return;
    case FileShape::Kind::kBytes:
    case FileShape::Kind::kUnreadable:
      // The bytes go in before the mode is set, since an owner other than root could not open a
      // file of mode 0 for writing. Root reads such a file all the same, so it is unreadable only
      // to another user.
      WriteFile(path, shape.bytes);
      ::chmod(path.c_str(), shape.kind == FileShape::Kind::kUnreadable ? 0 : 0644);
      return;
  }
}

// Low byte first: the bytes 34 12 give 0x1234. The caller makes sure that at + 1 is still inside
// b.
std::uint16_t Word(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Whether the WAV file holds any sample that is not silence.
bool WavHasSound(const std::string& path) {
  const std::string wav = ReadFile(path);
  // A plain header takes 44 bytes, so a file no longer than that has no samples to look at.
  if (wav.size() <= 44 || wav.compare(0, 4, "RIFF") != 0) return false;
  // The chunks begin after "RIFF", a four-byte size and "WAVE".
  std::size_t at = 12;
  while (at + 8 <= wav.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(wav.data() + at);
    const std::size_t size =
        p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<std::size_t>(p[7]) << 24);
    if (wav.compare(at, 4, "data") == 0) {
      // The size in the chunk header may reach past the end of the file, so the scan stops at
      // whichever end comes first.
      const std::size_t end = std::min(wav.size(), at + 8 + size);
      for (std::size_t i = at + 8; i < end; ++i) {
        if (wav[i] != 0) return true;
      }
      return false;
    }
    // RIFF chunks are padded to an even length: a chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return false;
}

}  // namespace

std::string DataFolder(const std::string& name, const FileShape& driver, const FileShape& song) {
  const std::string dir = FreshDirectory(name);
  MakeReadableByAll(dir);
  Place(dir + "/" + kDriverName, driver);
  Place(dir + "/" + kSongName, song);
  return dir;
}

Bytes ShippedDriverFile() {
  const std::string s = ReadFile(std::string(VORN_BIN_DIR) + "/" + kDriverName);
  return Bytes(s.begin(), s.end());
}

Bytes ShippedSong() {
  const std::string s = ReadFile(std::string(VORN_BIN_DIR) + "/" + kSongName);
  return Bytes(s.begin(), s.end());
}

DriverParts ShippedDriverParts() {
  const Bytes file = ShippedDriverFile();
  DriverParts parts;
  // The head is seven 16-bit words, 14 bytes. A shorter file gives empty parts, which a caller can
  // tell by entries being empty.
  if (file.size() < 14) return parts;
  for (std::size_t k = 0; k < 7; ++k) parts.entries.push_back(Word(file, 2 * k));
  // The image is capped at 40000 bytes: a file of 50014 bytes gives 40000, one of 100 bytes gives
  // 86.
  parts.image.assign(
      file.begin() + 14,
      file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(file.size(), 40014)));
  // Descrambling works in place and is given the length after the cap, because the scrambling
  // depends on the image's length.
  driver::DescrambleImage(parts.image.data(), parts.image.size());
  return parts;
}

Bytes DriverFile(const DriverParts& parts) {
  return driver::MakeDriverFile(parts.entries, parts.image);
}

Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  // A xorshift state of 0 would stay 0 for good, so seed 0 is replaced by 1 and gives the same
  // bytes as seed 1.
  std::uint32_t x = seed ? seed : 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The top byte of the state is the output. From seed 1 the first state is 0x00042021, so the
    // first byte is 0.
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

bool CanDropPrivileges() {
  // Root, with setpriv, and the programs within reach of the other user (the build may stand
  // in a folder only root may enter).
  static const bool can = ::geteuid() == 0 && OnPath("setpriv") && [] {
    // The trial uses the same prefix as the real runs, so exit code 0 shows both that the user can
    // be changed and that the program can be started as that user. The static keeps the answer, so
    // this runs at most once per process.
    std::vector<std::string> argv = AsUnprivilegedUser();
    argv.push_back(VORN_CAPTURE);
    argv.push_back("--help");
    return RunProcess(argv, {}, "", 30).exit_code == 0;
  }();
  return can;
}

std::vector<std::string> AsUnprivilegedUser() {
  // Clearing the groups drops root's supplementary groups, which would otherwise still grant
  // access. The closing "--" keeps setpriv from taking the program's options as its own.
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

std::string KeysEndingShowAt(double seconds) {
  // std::to_string writes six decimals, so 2.5 becomes "@2.500000s Space".
  return std::string(kSetupKeys) + "@" + std::to_string(seconds) + "s Space";
}

ShowRun RunShow(const std::string& name, const std::vector<std::string>& args,
                const std::vector<std::string>& prefix) {
  ShowRun run;
  // The folder is opened to everyone because a prefix may run the program as another user, who
  // must still be able to write here.
  run.out_dir = FreshDirectory(name);
  ::chmod(run.out_dir.c_str(), 0777);
  const std::string trace = run.out_dir + "/trace.jsonl";
  const std::string wav = run.out_dir + "/sound.wav";
  std::vector<std::string> argv = prefix;
  argv.insert(argv.end(), {VORN_CAPTURE, "--out", run.out_dir, "--trace", trace, "--wav", wav});
  argv.insert(argv.end(), args.begin(), args.end());
  run.process = RunProcess(argv, {}, "", 120);
  // A program that ended early may leave no summary; then summary stays empty and song_error
  // unset.
  if (FileExists(run.out_dir + "/summary.json")) {
    run.summary = ReadSummary(run.out_dir);
    const auto error = run.summary.find("song_error");
    if (error != run.summary.end() && error->second.kind == JsonValue::Kind::kNumber) {
      run.song_error = error->second.Int();
    }
  }
  bool graphics = false;
  std::set<long> levels;
  std::set<std::pair<long, long>> channel_levels;
  for (const auto& ev : ReadTrace(trace)) {
    const auto kind = ev.find("ev");
    if (kind == ev.end()) continue;
    const std::string& what = kind->second.text;
    if (what == "mode") {
      run.modes.push_back(ev.at("mode").Int());
      // Mode 19 is 13h, the VGA's 320x200 graphics mode. Levels count only while it is the latest
      // mode, so readings before it or after a switch away are left out.
      graphics = ev.at("mode").Int() == 19;
    } else if (what == "level" && graphics) {
      ++run.levels_read;
      levels.insert(ev.at("v").Int());
      channel_levels.emplace(ev.at("ch").Int(), ev.at("v").Int());
    } else if (what == "key") {
      ++run.keys_read;
    }
  }
  run.distinct_levels = static_cast<long>(levels.size());
  std::set<long> channels;
  for (const auto& [channel, level] : channel_levels) channels.insert(channel);
  // Each different (channel, level) pair is held once, so the sizes agree only if no channel took
  // two values. (0,64) and (1,64) are steady; adding (0,60) makes three pairs for two channels.
  // With no levels read this is true as well, so check levels_read too.
  run.levels_steady = channels.size() == channel_levels.size();
  run.sound_heard = WavHasSound(wav);
  return run;
}

// --- Programs in the background ----------------------------------------------------------------

}  // namespace vorn_test
