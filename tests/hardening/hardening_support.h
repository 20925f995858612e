// What the cases of bad input, faults and signals share: data folders holding chosen files,
// driver files built from a plain image, headless runs read back as a person would judge them,
// programs started in the background (to signal them), and a virtual X server for the window.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/capture_run.h"

namespace hardening {

using Bytes = std::vector<std::uint8_t>;

// One data file as a case wants it.
struct FileShape {
  enum class Kind { kMissing, kBytes, kDirectory, kUnreadable, kZeros, kFifo, kLink };
  Kind kind = Kind::kBytes;
  Bytes bytes;             // kBytes, kUnreadable
  std::size_t length = 0;  // kZeros: a file of this many zero bytes
  std::string target;      // kLink: where the symbolic link points

  static FileShape Missing() { return {Kind::kMissing, {}, 0, {}}; }
  static FileShape Of(Bytes b) { return {Kind::kBytes, std::move(b), 0, {}}; }
  static FileShape Directory() { return {Kind::kDirectory, {}, 0, {}}; }
  static FileShape Unreadable(Bytes b) { return {Kind::kUnreadable, std::move(b), 0, {}}; }
  static FileShape Zeros(std::size_t n) { return {Kind::kZeros, {}, n, {}}; }
  // A named pipe that nothing ever writes to.
  static FileShape Fifo() { return {Kind::kFifo, {}, 0, {}}; }
  // A symbolic link; a target without a slash is taken in the same folder.
  static FileShape Link(std::string to) { return {Kind::kLink, {}, 0, std::move(to)}; }
};

inline constexpr const char* kDriverName = "VORN2_2.dat";
inline constexpr const char* kSongName = "VORN2_1.dat";

// A fresh folder (under the test output folder) holding the driver file and the song file as
// given. Folders and files are left readable by everyone, so a run as another user finds them.
std::string DataFolder(const std::string& name, const FileShape& driver, const FileShape& song);

// The files the build ships.
Bytes ShippedDriverFile();
Bytes ShippedSong();

// The driver file's head (seven entry offsets) and its plain, descrambled image.
struct DriverParts {
  std::vector<std::uint16_t> entries;
  Bytes image;
};
// The shipped driver file taken apart.
DriverParts ShippedDriverParts();
// A driver file: the head, then the image scrambled for its length.
Bytes DriverFile(const DriverParts& parts);

// Bytes of a fixed pseudo-random sequence.
Bytes RandomBytes(std::size_t n, std::uint32_t seed);

// Whether running as another user is possible (as root), and the command prefix that does it.
bool CanDropPrivileges();
std::vector<std::string> AsUnprivilegedUser();

// A headless run of the whole program, judged by what it shows, plays and reports.
struct ShowRun {
  vorn_test::ProcessResult process;
  std::string out_dir;
  vorn_test::JsonObject summary;
  std::vector<long> modes;         // the mode switches, in order
  std::optional<long> song_error;  // the song load's error code, if answered
  long levels_read = 0;            // channel levels read during the show
  long distinct_levels = 0;        // how many different values they took, all channels
  bool levels_steady = false;      // every channel kept one value through the show
  long keys_read = 0;
  bool sound_heard = false;  // any sample of the sound as heard is not silence
};
// vorn-capture with --out, --trace and --wav in a fresh folder `name`, and the given arguments
// (a command prefix, such as AsUnprivilegedUser(), goes first when given).
ShowRun RunShow(const std::string& name, const std::vector<std::string>& args,
                const std::vector<std::string>& prefix = {});

// The keys of a whole run: the setup dialogue, then a key at `seconds` ending the show.
std::string KeysEndingShowAt(double seconds);

// How a program is started: environment entries ("NAME=value", or "-NAME" to remove one), its
// working folder, and a limit on the size of the files it writes (the writes past it fail).
struct Launch {
  std::vector<std::string> env;
  std::string cwd;
  long file_size_limit = -1;
};

// A program started in the background, its standard output and error going to files.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::string& folder,
             const Launch& launch = {});
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  bool Started() const { return pid_ > 0; }
  bool Running();
  // The exit code (128 + signal when killed), or nothing while still running after `seconds`.
  std::optional<int> Wait(double seconds);
  void Signal(int signal) const;
  std::string Out() const;
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::string out_path_;
  std::string err_path_;
};

bool OnPath(const std::string& tool);

// An X server of its own (Xvfb) for one test.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool Ready() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The environment for vorn-loader on a display.
std::vector<std::string> WindowEnvironment(const std::string& display,
                                           const std::vector<std::string>& more = {});

// A command run against the display (xdotool), waited for.
vorn_test::ProcessResult OnDisplay(const std::string& display, std::vector<std::string> argv);
// The loader's window once it has appeared (and has the focus), or "" if it did not.
std::string WaitForWindow(const std::string& display, Background& loader);
// Whether any window named VORN still stands on the display.
bool WindowShown(const std::string& display);
// Types xdotool key names one after another.
void TypeKeys(const std::string& display, const std::vector<std::string>& keys);

}  // namespace hardening
