// SPDX-License-Identifier: GPL-2.0-or-later
// What the cases of bad input share: data folders holding chosen files, driver files built from
// a plain image, and headless runs read back as a person would judge them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/capture_run.h"

namespace vorn_test {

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
  ProcessResult process;
  std::string out_dir;
  JsonObject summary;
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

}  // namespace vorn_test
