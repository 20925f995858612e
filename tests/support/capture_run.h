// SPDX-License-Identifier: GPL-2.0-or-later
// Running the real program headless from tests, and reading back what it wrote.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn_test {

// The exit codes every program adds to the program's own: a refused command line (nothing has
// run), and an output that could not be written in full.
inline constexpr int kRefused = 64;
inline constexpr int kOutputFailed = 74;

struct ProcessResult {
  int exit_code = -1;  // 128 + signal when killed by a signal
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs a program with arguments (no shell), optionally with extra environment entries
// ("NAME=value") and a working directory; waits at most timeout_seconds.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {}, const std::string& cwd = "",
                         int timeout_seconds = 300);

// A fresh, empty folder under the test output folder, named after the test.
std::string FreshDirectory(const std::string& name);

// The XDG_CONFIG_HOME the tests run vorn-loader with, so that the user's own settings file
// stays out of them: a folder of the test output where no settings file is ever put (the
// sound system's client may keep its own files there). A test that wants settings names its
// own folder.
std::string NoSettingsFolder();

// The keys that take the setup dialogue through to the show (Sound Blaster, IRQ 5, port 210h,
// the 486), each key read as soon as it is asked for; end with a blank.
inline constexpr const char* kSetupKeys = "1 1 1 4 ";

// Runs vorn-capture with --out DIR (a fresh folder named `name`) and the given arguments.
struct CaptureRun {
  ProcessResult process;
  std::string out_dir;
};
CaptureRun RunCapture(const std::string& name, const std::vector<std::string>& args);

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// An output is written into a temporary beside it (".NAME-PID-RANDOM.EXT", PID the writer's
// process id) until complete: the one being written for path now, or "" when there is none.
std::string OutputBeingWritten(const std::string& path);
// The temporaries left in a folder and its subfolders (none once a run has ended).
std::vector<std::string> TemporariesIn(const std::string& folder);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// screens/NAME.txt as 25 lines (without line ends), and screens/NAME.attr as 25 x 80 bytes.
std::vector<std::string> ScreenLines(const std::string& out_dir, const std::string& name);
std::vector<std::vector<std::uint8_t>> ScreenAttributes(const std::string& out_dir,
                                                        const std::string& name);

// An RGB image read from a PNG file.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel
  std::uint32_t At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          3;
    return static_cast<std::uint32_t>(rgb[i]) << 16 | static_cast<std::uint32_t>(rgb[i + 1]) << 8 |
           rgb[i + 2];
  }
};
std::optional<Image> ReadPng(const std::string& path);
// A PNG file's pixels with their alpha, 4 bytes a pixel (red, green, blue, alpha), in `rgb`.
std::optional<Image> ReadPngRgba(const std::string& path);
// frames/NNNNNN.png of a capture.
std::optional<Image> ReadFrame(const std::string& out_dir, std::int64_t retrace);

// One flat JSON object of the trace or the summary: numbers, strings, arrays of numbers, null.
struct JsonValue {
  enum class Kind { kNull, kNumber, kString, kArray, kBool } kind = Kind::kNull;
  double number = 0;
  std::string text;
  std::vector<double> array;
  bool boolean = false;
  long Int() const { return static_cast<long>(number); }
};
using JsonObject = std::map<std::string, JsonValue>;
std::optional<JsonObject> ParseJsonObject(const std::string& line);
std::vector<JsonObject> ReadTrace(const std::string& path);
JsonObject ReadSummary(const std::string& out_dir);

// The 6-bit DAC component as a displayed byte.
constexpr std::uint8_t Shown(std::uint8_t v) {
  return static_cast<std::uint8_t>((static_cast<unsigned>(v) * 255 + 31) / 63);
}
constexpr std::uint32_t ShownRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint32_t>(Shown(r)) << 16 | static_cast<std::uint32_t>(Shown(g)) << 8 |
         Shown(b);
}

}  // namespace vorn_test
