/*
 * Builds folders of good or broken data files, runs the built programs against them and gathers
 * what they did. Place turns a FileShape into something on disk, and DataFolder uses it for the
 * driver and the song. RunShow runs the capture program to its end and sums up its trace, summary
 * and sound file; Background forks a program instead, so that a test can signal it and poll for
 * its exit. VirtualDisplay supplies the display name that the window helpers take, so it must
 * outlive whatever uses that display.
 */
#include "hardening_support.h"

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

#include "driver/driver_scramble.h"

namespace hardening {
namespace {

using namespace std::chrono_literals;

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
    // Opening a pipe for reading normally blocks until a writer appears, so this shape tests a
    // program that might wait forever.
    case FileShape::Kind::kFifo:
      ::mkfifo(path.c_str(), 0644);
      return;
    case FileShape::Kind::kLink:
      // The target is not checked, so the link may dangle or point to itself.
      std::filesystem::create_symlink(shape.target, path);
      return;
    case FileShape::Kind::kBytes:
    case FileShape::Kind::kUnreadable:
      // The bytes go in before the mode is cut to 0. Root can read the file even then, so this
      // shape only bites in a run as another user.
      vorn_test::WriteFile(path, shape.bytes);
      ::chmod(path.c_str(), shape.kind == FileShape::Kind::kUnreadable ? 0 : 0644);
      return;
  }
}

// Low byte first: 0x34, 0x12 gives 0x1234. The caller makes sure that at + 1 is inside the buffer.
std::uint16_t Word(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Whether the WAV file holds any sample that is not silence.
bool WavHasSound(const std::string& path) {
  const std::string wav = vorn_test::ReadFile(path);
  if (wav.size() <= 44 || wav.compare(0, 4, "RIFF") != 0) return false;
  // Chunks start after "RIFF", the four-byte size and the four-byte form type.
  std::size_t at = 12;
  while (at + 8 <= wav.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(wav.data() + at);
    const std::size_t size =
        p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<std::size_t>(p[7]) << 24);
    if (wav.compare(at, 4, "data") == 0) {
      // A chunk size larger than the file is cut to what is there, so the scan cannot run past the
      // end.
      const std::size_t end = std::min(wav.size(), at + 8 + size);
      for (std::size_t i = at + 8; i < end; ++i) {
        if (wav[i] != 0) return true;
      }
      return false;
    }
    // Chunks are padded to an even length: one of 5 bytes advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return false;
}

}  // namespace

std::string DataFolder(const std::string& name, const FileShape& driver, const FileShape& song) {
  const std::string dir = vorn_test::FreshDirectory(name);
  MakeReadableByAll(dir);
  Place(dir + "/" + kDriverName, driver);
  Place(dir + "/" + kSongName, song);
  return dir;
}

Bytes ShippedDriverFile() {
  const std::string s = vorn_test::ReadFile(std::string(VORN_BIN_DIR) + "/" + kDriverName);
  return Bytes(s.begin(), s.end());
}

Bytes ShippedSong() {
  const std::string s = vorn_test::ReadFile(std::string(VORN_BIN_DIR) + "/" + kSongName);
  return Bytes(s.begin(), s.end());
}

DriverParts ShippedDriverParts() {
  const Bytes file = ShippedDriverFile();
  DriverParts parts;
  // A file too short for its seven two-byte offsets gives empty parts, so callers must check
  // before indexing entries.
  if (file.size() < 14) return parts;
  for (std::size_t k = 0; k < 7; ++k) parts.entries.push_back(Word(file, 2 * k));
  // At most 40000 image bytes are taken, up to file offset 14 + 40000 = 40014.
  parts.image.assign(
      file.begin() + 14,
      file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(file.size(), 40014)));
  driver::DescrambleImage(parts.image.data(), parts.image.size());
  return parts;
}

Bytes DriverFile(const DriverParts& parts) {
  Bytes file;
  for (const std::uint16_t e : parts.entries) {
    file.push_back(static_cast<std::uint8_t>(e & 0xFF));
    file.push_back(static_cast<std::uint8_t>(e >> 8));
  }
  // ScrambleImage works in place, so a copy keeps the caller's plain image as it was.
  Bytes image = parts.image;
  driver::ScrambleImage(image.data(), image.size());
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  // A xorshift state of zero would stay zero forever, so seed 0 is replaced by 1 and gives the
  // same bytes as seed 1.
  std::uint32_t x = seed ? seed : 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

bool CanDropPrivileges() {
  // Root, with setpriv, and the programs within reach of the other user (the build may stand
  // in a folder only root may enter).
  static const bool can = ::geteuid() == 0 && OnPath("setpriv") && [] {
    // A trial run is the real test: setpriv must succeed and the other user must be able to start
    // the capture program. The answer is kept for later calls.
    std::vector<std::string> argv = AsUnprivilegedUser();
    argv.push_back(VORN_CAPTURE);
    argv.push_back("--help");
    return vorn_test::RunProcess(argv, {}, "", 30).exit_code == 0;
  }();
  return can;
}

std::vector<std::string> AsUnprivilegedUser() {
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

std::string KeysEndingShowAt(double seconds) {
  // to_string writes six decimals, so 2.5 becomes "@2.500000s Space".
  return std::string(vorn_test::kSetupKeys) + "@" + std::to_string(seconds) + "s Space";
}

ShowRun RunShow(const std::string& name, const std::vector<std::string>& args,
                const std::vector<std::string>& prefix) {
  ShowRun run;
  run.out_dir = vorn_test::FreshDirectory(name);
  ::chmod(run.out_dir.c_str(), 0777);
  const std::string trace = run.out_dir + "/trace.jsonl";
  const std::string wav = run.out_dir + "/sound.wav";
  std::vector<std::string> argv = prefix;
  argv.insert(argv.end(), {VORN_CAPTURE, "--out", run.out_dir, "--trace", trace, "--wav", wav});
  argv.insert(argv.end(), args.begin(), args.end());
  run.process = vorn_test::RunProcess(argv, {}, "", 120);
  // A run that ended early may leave no summary; song_error then stays empty, which differs from
  // an error code of 0.
  if (vorn_test::FileExists(run.out_dir + "/summary.json")) {
    run.summary = vorn_test::ReadSummary(run.out_dir);
    const auto error = run.summary.find("song_error");
    if (error != run.summary.end() && error->second.kind == vorn_test::JsonValue::Kind::kNumber) {
      run.song_error = error->second.Int();
    }
  }
  bool graphics = false;
  std::set<long> levels;
  std::set<std::pair<long, long>> channel_levels;
  for (const auto& ev : vorn_test::ReadTrace(trace)) {
    const auto kind = ev.find("ev");
    if (kind == ev.end()) continue;
    const std::string& what = kind->second.text;
    if (what == "mode") {
      run.modes.push_back(ev.at("mode").Int());
      // Level events count only while the latest mode is 19, so readings taken before or after the
      // show are left out.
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
  // Each channel has one pair exactly when its level never changed: (0,5), (1,7) is 2 channels and
  // 2 pairs, but adding (0,6) makes 3 pairs. With no readings both sets are empty and this is
  // true, so check levels_read too.
  run.levels_steady = channels.size() == channel_levels.size();
  run.sound_heard = WavHasSound(wav);
  return run;
}

// --- Programs in the background ----------------------------------------------------------------

Background::Background(const std::vector<std::string>& argv, const std::string& folder,
                       const Launch& launch)
    : out_path_(folder + "/stdout.txt"), err_path_(folder + "/stderr.txt") {
  // The parent returns at once, with pid_ at -1 if the fork failed. The child never leaves this
  // constructor: it becomes the program or calls _exit, so no test code runs twice.
  pid_ = ::fork();
  if (pid_ != 0) return;
  const int devnull = ::open("/dev/null", O_RDONLY);
  ::dup2(devnull, 0);
  // Both files are opened before the chdir below, so a relative folder still means the test's own
  // working directory.
  const int out = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // The test's own signal handling is not handed on.
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) ::signal(s, SIG_DFL);
  if (!launch.cwd.empty() && ::chdir(launch.cwd.c_str()) != 0) ::_exit(126);
  // Entries apply in order, so a later one wins. putenv keeps the pointer instead of copying,
  // which works because launch.env lives until the exec.
  for (const std::string& e : launch.env) {
    if (!e.empty() && e[0] == '-') {
      ::unsetenv(e.c_str() + 1);
    } else {
      ::putenv(const_cast<char*>(e.c_str()));
    }
  }
  // Both the ignored signal and the limit survive the exec. This must follow the loop that
  // restores default handling, which would undo the SIG_IGN.
  if (launch.file_size_limit >= 0) {
    // A write past the limit then fails (EFBIG) instead of killing the program.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(launch.file_size_limit),
                       static_cast<rlim_t>(launch.file_size_limit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

Background::~Background() {
  // Running also collects a child that has already ended, so the kill goes only to one still
  // waiting to be reaped, whose pid cannot have been reused.
  if (Running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// waitpid hands out a status once, so the result is stored in exit_code_ and later calls answer
// from it.
bool Background::Running() {
  if (pid_ <= 0 || exit_code_) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  if (r == pid_) {
    // A program killed by SIGKILL (9) is reported as 128 + 9 = 137.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    // The child cannot be waited for; storing -1 ends the polling in Wait.
    exit_code_ = -1;
  }
  return false;
}

std::optional<int> Background::Wait(double seconds) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(seconds));
  while (Running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  return exit_code_;
}

void Background::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

std::string Background::Out() const {
  return vorn_test::ReadFile(out_path_);
}

std::string Background::Err() const {
  return vorn_test::ReadFile(err_path_);
}

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    // The last entry has no colon after it; ending it at the length moves at one past the end,
    // which stops the loop.
    if (end == std::string::npos) end = dirs.size();
    if (::access((dirs.substr(at, end - at) + "/" + tool).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// --- The window ---------------------------------------------------------------------------------

VirtualDisplay::VirtualDisplay() {
  if (!OnPath("Xvfb")) return;
  int fds[2];
  if (::pipe(fds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    // The server picks a free display itself and writes its number and a newline to this
    // descriptor, so tests running side by side do not collide.
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent has closed its writing end, so if the server dies the read returns 0 and the loop
  // ends; otherwise it waits up to 20 seconds for each byte.
  std::string number;
  pollfd in{fds[0], POLLIN, 0};
  char c;
  while (::poll(&in, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  // name_ stays empty, so Ready is false, but pid_ is set and the destructor still cleans up the
  // child.
  if (number.empty()) return;
  // The display number can come before the server listens: wait for its socket.
  const std::string socket = "/tmp/.X11-unix/X" + number;
  struct stat st {};
  for (int i = 0; i < 100 && !(::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)); ++i) {
    ::usleep(100'000);
  }
  name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::vector<std::string> WindowEnvironment(const std::string& display,
                                           const std::vector<std::string>& more) {
  // The "-" entry is the removal form that Background understands. The caller's entries come last
  // and so override these.
  std::vector<std::string> env = {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "-WAYLAND_DISPLAY"};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

vorn_test::ProcessResult OnDisplay(const std::string& display, std::vector<std::string> argv) {
  return vorn_test::RunProcess(argv, {"DISPLAY=" + display}, "", 30);
}

std::string WaitForWindow(const std::string& display, Background& loader) {
  // Gives up after 300 tries, at least 30 seconds of pauses, or as soon as the loader exits.
  for (int i = 0; i < 300 && loader.Running(); ++i) {
    const auto found = OnDisplay(display, {"xdotool", "search", "--name", "^VORN$"});
    if (found.exit_code == 0 && !found.out.empty()) {
      // The search prints one window id per line; the first is taken.
      const std::string id = found.out.substr(0, found.out.find('\n'));
      OnDisplay(display, {"xdotool", "windowfocus", id});
      // Gives the focus time to settle, so that the first keys typed reach the window.
      std::this_thread::sleep_for(300ms);
      return id;
    }
    std::this_thread::sleep_for(100ms);
  }
  return "";
}

bool WindowShown(const std::string& display) {
  const auto found = OnDisplay(display, {"xdotool", "search", "--name", "^VORN$"});
  return found.exit_code == 0 && !found.out.empty();
}

void TypeKeys(const std::string& display, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    OnDisplay(display, {"xdotool", "key", key});
    // The pause keeps keys apart, so the program can act on one before the next arrives.
    std::this_thread::sleep_for(200ms);
  }
}

}  // namespace hardening
