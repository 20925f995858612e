// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/capture_run.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

// Runs a program as a child process, collects its output and exit code, and turns the files it
// wrote back into values a test can compare. RunCapture empties a folder, passes it with --out and
// returns its path, which the readers of screens, frames and the summary then take. The text
// readers all go through ReadFile, where a missing file reads as empty, so they give empty results
// instead of an error. The trace and the summary share one small JSON parser, whose helpers pass a
// position along the line.
extern char** environ;

namespace vorn_test {

// Forks, then gathers both streams in one poll loop, so a child that fills one pipe cannot block
// while the parent waits on the other. If the pipes cannot be made, the result keeps its exit code
// of -1.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& cwd, int timeout_seconds) {
  ProcessResult result;
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // With standard input on /dev/null, a program that reads it gets end of file at once instead
    // of waiting on the terminal.
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    // The child leaves through _exit, which neither flushes the stdio buffers copied from the test
    // nor runs its exit handlers. Code 126 means the folder could not be entered, 127 that the
    // program could not be started.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    // putenv keeps the pointer and not a copy; the strings live in the child's copy of env, which
    // lasts until exec.
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  // A pipe counts as open until read reports its end. That needs every write end closed, which is
  // why the parent closes its own above.
  int open_fds = 2;
  char buf[65536];
  while (open_fds > 0) {
    // Worked out afresh on each round, so output that keeps coming does not extend the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up may come without POLLIN; the read below then returns 0 and closes that pipe.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can still be waited on.
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // A child killed at the deadline gives 128 + 9 = 137, with the output it had written until
    // then.
    result.exit_code = 128 + WTERMSIG(status);
  }
  return result;
}

// Deletes whatever an earlier run left under this name, so old files cannot pass for new ones.
// Anything a test puts there must come after this call, and after RunCapture with the same name.
std::string FreshDirectory(const std::string& name) {
  const std::string path = std::string(VORN_TEST_OUTPUT_DIR) + "/" + name;
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

// Unlike FreshDirectory this does not empty the folder, and the path is returned even when
// creating it fails.
std::string NoSettingsFolder() {
  const std::string path = std::string(VORN_TEST_OUTPUT_DIR) + "/no-settings";
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return path;
}

CaptureRun RunCapture(const std::string& name, const std::vector<std::string>& args) {
  CaptureRun run;
  run.out_dir = FreshDirectory(name);
  std::vector<std::string> argv = {VORN_CAPTURE, "--out", run.out_dir};
  argv.insert(argv.end(), args.begin(), args.end());
  run.process = RunProcess(argv);
  return run;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// ".NAME-PID-RANDOM.EXT": the name, the writer's process id, 8 random letters, the extension.
const std::regex& TemporaryName() {
  // Group 1 is the name, 2 the process id, 3 the extension with its dot:
  // ".trace-123-abcdEFGH.jsonl" gives "trace", "123" and ".jsonl". It is compiled once, on first
  // use.
  static const std::regex name(R"(\.(.*)-([0-9]+)-[A-Za-z0-9]{8}(\.[^.]*)?)");
  return name;
}

}  // namespace

std::string OutputBeingWritten(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string stem = p.stem().string();
  const std::string extension = p.extension().string();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    std::smatch m;
    // Without an extension group 3 takes no part in the match and compares equal to "", so such
    // files are found too.
    if (std::regex_match(name, m, TemporaryName()) && m[1] == stem && m[3] == extension) {
      return entry.path().string();
    }
  }
  return "";
}

std::vector<std::string> TemporariesIn(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, TemporaryName())) found.push_back(entry.path().string());
  }
  return found;
}

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> ScreenLines(const std::string& out_dir, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(out_dir + "/screens/" + name + ".txt"));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Each cell is two hex digits, so "1F07" gives 31 and 7, and a row of 80 cells is 160 characters.
std::vector<std::vector<std::uint8_t>> ScreenAttributes(const std::string& out_dir,
                                                        const std::string& name) {
  std::vector<std::vector<std::uint8_t>> rows;
  std::istringstream in(ReadFile(out_dir + "/screens/" + name + ".attr"));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::uint8_t> row;
    for (std::size_t i = 0; i + 1 < line.size(); i += 2) {
      row.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
    }
    rows.push_back(row);
  }
  return rows;
}

namespace {

// libpng's simplified reader needs the structure zeroed and its version set before the first call,
// which fills in the width and height.
std::optional<Image> ReadPngAs(const std::string& path, png_uint_32 format) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // Must follow the header read and precede PNG_IMAGE_SIZE, which depends on it: 320 x 200 takes
  // 192000 bytes as RGB and 256000 as RGBA.
  image.format = format;
  Image out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<Image> ReadPng(const std::string& path) {
  return ReadPngAs(path, PNG_FORMAT_RGB);
}

// Image::At steps 3 bytes a pixel, so these 4-byte pixels have to be indexed by hand.
std::optional<Image> ReadPngRgba(const std::string& path) {
  return ReadPngAs(path, PNG_FORMAT_RGBA);
}

// The number is padded to six digits: retrace 42 is /frames/000042.png.
std::optional<Image> ReadFrame(const std::string& out_dir, std::int64_t retrace) {
  char name[32];
  std::snprintf(name, sizeof name, "/frames/%06lld.png", static_cast<long long>(retrace));
  return ReadPng(out_dir + name);
}

namespace {

void SkipSpace(const std::string& s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
}

bool ParseString(const std::string& s, std::size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  while (i < s.size() && s[i] != '"') {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char e = s[++i];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (i + 4 >= s.size()) return false;
          const unsigned long cp = std::stoul(s.substr(i + 1, 4), nullptr, 16);
          // Stops on the last digit, since the step shared by all escapes moves past it.
          i += 4;
          if (cp < 0x80) {
            out += static_cast<char>(cp);
          } else if (cp < 0x800) {
            // Two-byte UTF-8: 00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          }
          break;
        }
        default:
          out += e;
      }
      ++i;
    } else {
      out += s[i++];
    }
  }
  if (i >= s.size()) return false;
  ++i;
  return true;
}

// strtod finds where the number ends; if it consumed nothing there was no number, and i stays put.
bool ParseNumber(const std::string& s, std::size_t& i, double& out) {
  const char* start = s.c_str() + i;
  char* end = nullptr;
  out = std::strtod(start, &end);
  if (end == start) return false;
  i += static_cast<std::size_t>(end - start);
  return true;
}

}  // namespace

// Returns at the closing brace without looking at what follows it. A repeated key keeps its last
// value, and a nested object is refused because it does not parse as a number.
std::optional<JsonObject> ParseJsonObject(const std::string& line) {
  JsonObject obj;
  std::size_t i = 0;
  SkipSpace(line, i);
  if (i >= line.size() || line[i] != '{') return std::nullopt;
  ++i;
  for (;;) {
    SkipSpace(line, i);
    if (i < line.size() && line[i] == '}') return obj;
    std::string key;
    if (!ParseString(line, i, key)) return std::nullopt;
    SkipSpace(line, i);
    if (i >= line.size() || line[i] != ':') return std::nullopt;
    ++i;
    SkipSpace(line, i);
    JsonValue value;
    if (i >= line.size()) return std::nullopt;
    if (line[i] == '"') {
      value.kind = JsonValue::Kind::kString;
      if (!ParseString(line, i, value.text)) return std::nullopt;
    } else if (line[i] == '[') {
      value.kind = JsonValue::Kind::kArray;
      ++i;
      SkipSpace(line, i);
      while (i < line.size() && line[i] != ']') {
        double v;
        if (!ParseNumber(line, i, v)) return std::nullopt;
        value.array.push_back(v);
        SkipSpace(line, i);
        if (i < line.size() && line[i] == ',') ++i;
        SkipSpace(line, i);
      }
      // If the line ended before the bracket, i is now past its end; the bounds checks then make
      // the next key fail, and the whole object is refused.
      ++i;
    } else if (line.compare(i, 4, "null") == 0) {
      // The kind is left at its default, kNull.
      i += 4;
    } else if (line.compare(i, 4, "true") == 0 || line.compare(i, 5, "false") == 0) {
      value.kind = JsonValue::Kind::kBool;
      value.boolean = line[i] == 't';
      i += value.boolean ? 4 : 5;
    } else {
      value.kind = JsonValue::Kind::kNumber;
      if (!ParseNumber(line, i, value.number)) return std::nullopt;
    }
    obj[key] = value;
    SkipSpace(line, i);
    if (i < line.size() && line[i] == ',') ++i;
  }
}

std::vector<JsonObject> ReadTrace(const std::string& path) {
  std::vector<JsonObject> events;
  std::istringstream in(ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    // A line that does not parse, such as a blank one, is skipped, so the events need not match
    // the lines one for one.
    if (auto obj = ParseJsonObject(line)) events.push_back(*obj);
  }
  return events;
}

// Parses the file as a whole, so the object may span lines. When it is missing or malformed the
// result is an empty object, on which at() throws.
JsonObject ReadSummary(const std::string& out_dir) {
  return ParseJsonObject(ReadFile(out_dir + "/summary.json")).value_or(JsonObject{});
}

}  // namespace vorn_test
