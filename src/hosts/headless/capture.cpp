// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/data_folders.h"
#include "hosts/headless/headless.h"
#include "hosts/headless/headless_audio.h"
#include "hosts/headless/video_writer.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace hosts::headless {
namespace {

// Turns the capture runner's command line into a checked CaptureCommand, then sets up the headless
// machine from it and runs the program. ParseCaptureCommand sets exit_code when the run must end
// at once, 0 for help and 2 for a refusal; while it is still -1, the command can go to RunCapture.
// RunCapture opens the trace, sound and video outputs first, so that a bad path is refused before
// the program starts, and only then configures the platform and headless layers.
constexpr const char* kUsage =
    "usage: vorn-capture [options]\n"
    "Runs the loader headless: virtual time, scripted keys, captured screens and frames.\n"
    "  --dir DIR          the program's current directory (where the data files are)\n"
    "  --keys SCRIPT      keys typed, blank-separated: 1 y Y Space Enter Esc Tab Backspace\n"
    "                     Up Down Left Right Home End PgUp PgDn Ins Del F1..F12 Alt+X Ctrl+X\n"
    "                     Ctrl+Break; @T presses the next key at time T, +T after the previous\n"
    "                     one (T: 12.5s, 300ms, 140f)\n"
    "  --max-seconds S    end after S seconds of virtual time (exit code 124; default 600)\n"
    "  --out DIR          write summary.json and screens/ (and frames/) there\n"
    "  --frames LIST      retraces to save as PNG: 1,5,10-20\n"
    "  --trace FILE       JSON lines of what happened\n"
    "  --wav FILE         the sound as heard (16-bit stereo, 48000 Hz)\n"
    "  --video FILE       the show with its sound as a video (640x480, by ffmpeg)\n"
    "  --artwork FILE     run with this 65024-byte artwork block instead of the built-in one\n"
    "  --memory BYTES     the conventional memory free for the program (default 593920)\n";

// Appends one pair for each comma-separated item: "1,5,10-20" gives (1,1), (5,5) and (10,20). At
// the first bad item it stops with that text in `bad`, and the pairs before it stay in `out`. As
// it never clears `out`, a repeated --frames adds to the earlier list.
bool ParseFrames(const std::string& list, std::vector<std::pair<std::int64_t, std::int64_t>>& out,
                 std::string& bad) {
  std::size_t i = 0;
  // With <= an empty item is still looked at: "" and the end of "1," both reach the parser as
  // empty text and are refused.
  while (i <= list.size()) {
    std::size_t j = list.find(',', i);
    if (j == std::string::npos) j = list.size();
    const std::string item = list.substr(i, j - i);
    i = j + 1;
    const std::size_t dash = item.find('-');
    auto number = [](const std::string& s, std::int64_t& v) {
      if (s.empty()) return false;
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      // The whole text must be digits: "5x" stops short of the end, and a number too large for 64
      // bits sets ec.
      return ec == std::errc() && end == s.data() + s.size() && v >= 0;
    };
    std::int64_t a = 0;
    std::int64_t b = 0;
    // A lone number becomes a range of one. "20-10" fails a <= b, and "-5" fails because the part
    // before its dash is empty.
    const bool ok = dash == std::string::npos ? number(item, a) && (b = a, true)
                                              : number(item.substr(0, dash), a) &&
                                                    number(item.substr(dash + 1), b) && a <= b;
    if (!ok) {
      bad = item;
      return false;
    }
    out.emplace_back(a, b);
    if (j == list.size()) break;
  }
  return true;
}

// Makes the last folder of the path only; a missing parent is a failure. EEXIST also comes when a
// plain file has the name, so stat decides whether it is really a folder.
bool MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  return false;
}

// Proves that files can be made in the folder by making one and removing it, then adds the screens
// folder.
bool WritableDirectory(const std::string& path) {
  if (!MakeDirectory(path)) return false;
  const std::string probe = path + "/.vorn-capture-probe";
  std::FILE* f = std::fopen(probe.c_str(), "w");
  if (!f) return false;
  std::fclose(f);
  std::remove(probe.c_str());
  return MakeDirectory(path + "/screens");
}

}  // namespace

int RefuseCapture(const std::string& message) {
  std::fprintf(stderr, "vorn-capture: %s\n", message.c_str());
  return 2;
}

// Reads the options in pairs of name and value and stops at the first one refused. Folders are
// made only after the whole line has parsed, so a mistyped option leaves none behind.
CaptureCommand ParseCaptureCommand(int argc, char** argv) {
  CaptureCommand command;
  CaptureOptions& options = command.options;
  auto refuse = [&command](const std::string& message) {
    command.exit_code = RefuseCapture(message);
    return command;
  };
  bool have_frames = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      command.exit_code = 0;
      return command;
    }
    // This comes before the name is looked at, so an unknown option in last place is reported as
    // lacking a value. The next argument is taken as the value even when it starts with a dash.
    if (i + 1 >= argc) return refuse("option '" + arg + "' needs a value (see --help)");
    const std::string value = argv[++i];
    if (arg == "--dir") {
      command.dir = value;
    } else if (arg == "--keys") {
      KeyScriptResult script = ParseKeyScript(value);
      if (!script.error.empty()) return refuse("--keys: " + script.error);
      options.keys = std::move(script.keys);
    } else if (arg == "--max-seconds") {
      double seconds = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      // Written as !(seconds >= 0) so that "nan", which from_chars accepts, is refused too; the
      // upper limit turns away "inf" and bounds the product converted to Ticks below.
      if (ec != std::errc() || end != value.data() + value.size() || !(seconds >= 0) ||
          seconds > 1e7) {
        return refuse("--max-seconds: '" + value + "' is not a number of seconds");
      }
      options.max_time =
          static_cast<platform::Ticks>(seconds * static_cast<double>(platform::kTicksPerSecond));
    } else if (arg == "--out") {
      options.out_dir = value;
    } else if (arg == "--frames") {
      std::string bad;
      if (!ParseFrames(value, options.frames, bad)) {
        return refuse("--frames: '" + bad + "' is not a retrace number or range a-b");
      }
      have_frames = true;
    } else if (arg == "--trace") {
      command.trace_path = value;
    } else if (arg == "--wav") {
      command.wav_path = value;
    } else if (arg == "--video") {
      command.video_path = value;
    } else if (arg == "--artwork") {
      command.artwork_path = value;
    } else if (arg == "--memory") {
      // Parsed straight into the field, which keeps kDefaultMemoryBudget when the option is
      // absent. The type is unsigned, so a minus sign is refused.
      const auto [end, ec] =
          std::from_chars(value.data(), value.data() + value.size(), command.memory);
      if (ec != std::errc() || end != value.data() + value.size()) {
        return refuse("--memory: '" + value + "' is not a number of bytes");
      }
    } else {
      return refuse("unknown option '" + arg + "' (see --help)");
    }
  }
  // Checked after the loop because --frames may come before --out.
  if (have_frames && options.out_dir.empty()) return refuse("--frames needs --out");
  if (!options.out_dir.empty()) {
    if (!WritableDirectory(options.out_dir)) {
      return refuse("--out: cannot write to '" + options.out_dir + "'");
    }
    if (have_frames && !MakeDirectory(options.out_dir + "/frames")) {
      return refuse("--out: cannot write to '" + options.out_dir + "/frames'");
    }
  }
  if (!command.dir.empty()) {
    struct stat st {};
    // Unlike --out, this folder must already exist; it is not made here.
    if (::stat(command.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return refuse("--dir: '" + command.dir + "' is not a folder");
    }
  }
  return command;
}

int RunCapture(CaptureCommand command, void (*program)()) {
  CaptureOptions& options = command.options;
  std::string wav_path = command.wav_path;
  const std::string& trace_path = command.trace_path;
  const std::string& video_path = command.video_path;
  if (!trace_path.empty() && !platform::OpenTrace(trace_path)) {
    return RefuseCapture("--trace: cannot write '" + trace_path + "'");
  }
  options.trace_path = trace_path;
  if (!wav_path.empty()) {
    // Opening with "wb" creates the file or empties an existing one, and the probe is closed again
    // at once.
    std::FILE* probe = std::fopen(wav_path.c_str(), "wb");
    if (!probe) return RefuseCapture("--wav: cannot write '" + wav_path + "'");
    std::fclose(probe);
  }
  if (!video_path.empty()) {
    std::FILE* probe = std::fopen(video_path.c_str(), "wb");
    if (!probe) return RefuseCapture("--video: cannot write '" + video_path + "'");
    std::fclose(probe);
    // The video takes its sound from the WAV file, a temporary one unless --wav names one.
    static std::string sound;
    // For example, --video show.mkv without --wav puts the sound in show.mkv.sound.wav.
    sound = wav_path.empty() ? video_path + ".sound.wav" : wav_path;
    std::string error;
    // wav_path is still as the user gave it here, so its being empty tells StartVideo that the
    // sound file is temporary. Assigning `sound` to it must come afterwards.
    if (!StartVideo(video_path, sound, wav_path.empty(), error)) {
      return RefuseCapture("--video: " + error);
    }
    wav_path = sound;
  }
  // Also true for --video alone, as wav_path then holds the temporary file's name.
  if (!wav_path.empty()) SetWavOutput(wav_path);

  // The run's current folder is --dir, and only there are the data files looked for then;
  // without it, the run is the same wherever it is started from: the folders that come with
  // the executable, or the one VORN_DATA_DIR names.
  platform::SetDataDirectories(!command.dir.empty()
                                   ? std::vector<std::string>{command.dir}
                                   : DataFolders("", InstalledIn::kBin, /*current_folder=*/false));
  platform::SetMemoryBudget(command.memory);
  platform::ResetVga();
  platform::ResetKeyboard();
  Configure(options);
  CatchSignals();
  return platform::RunProgram(program);
}

}  // namespace hosts::headless
