// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/headless_options.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/echo.h"
#include "hosts/common/option_file.h"
#include "hosts/common/show_options.h"
#include "hosts/common/temporary_names.h"
#include "platform/system_files.h"

namespace hosts::headless {
namespace {

// The longest key script --keys-file takes (--keys takes what one argument holds, 128 KiB).
constexpr std::size_t kLongestKeyScript = 16 << 20;

// Retrace numbers and ranges: 5, 10-20, 100- (to the end), all.
bool ParseFrames(const std::string& list, std::vector<std::pair<std::int64_t, std::int64_t>>& out,
                 std::string& bad) {
  // An item is the text between two commas, and i steps past each comma. The test is <= so that an
  // empty list, or the empty item after a trailing comma, is still looked at and refused: "1,"
  // yields "1" and then "".
  std::size_t i = 0;
  while (i <= list.size()) {
    std::size_t j = list.find(',', i);
    if (j == std::string::npos) j = list.size();
    const std::string item = list.substr(i, j - i);
    i = j + 1;
    const std::size_t dash = item.find('-');
    // The whole text has to be the number: from_chars stops at the first character it cannot use,
    // so "5x" fails on the end check. It also takes a minus sign, which is why v is tested, and a
    // number too large for 64 bits comes back as an error.
    auto number = [](const std::string& s, std::int64_t& v) {
      if (s.empty()) return false;
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      return ec == std::errc() && end == s.data() + s.size() && v >= 0;
    };
    std::int64_t a = 0;
    // b starts as the run's end, so "all" and an open range such as "100-" need not set it: they
    // give (0, kLastFrame) and (100, kLastFrame).
    std::int64_t b = kLastFrame;
    bool ok = false;
    if (item == "all") {
      ok = true;
    } else if (dash == std::string::npos) {
      // A single retrace becomes a range of one: "5" gives (5, 5).
      ok = number(item, a) && (b = a, true);
    } else {
      const std::string to = item.substr(dash + 1);
      // Both ends are included, so "7-7" is good and "20-10" is refused. "-5" is refused as well,
      // since the part before its dash is empty.
      ok = number(item.substr(0, dash), a) && (to.empty() || (number(to, b) && a <= b));
    }
    if (!ok) {
      bad = item;
      return false;
    }
    // Ranges are added in the order given, neither sorted nor merged, so they may overlap. Those
    // before a bad item stay in out when the call fails.
    out.emplace_back(a, b);
    if (j == list.size()) break;
  }
  return true;
}

// Makes one level only, so the parent must be there already. The result of making it is not looked
// at: a folder that existed before is as good as a new one, and is_directory alone gives the
// answer.
bool MakeDirectory(const std::string& path) {
  const std::filesystem::path folder = platform::Utf8Path(path);
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  return std::filesystem::is_directory(folder, error);
}

// That a folder exists does not tell whether files can be made in it, so this makes one to find
// out. It also leaves screens/ ready inside.
bool WritableDirectory(const std::string& path) {
  if (!MakeDirectory(path)) return false;
  // The probe is a new file of a random name, made only if no file or link of that name is
  // there, and removed at once: whatever the folder holds stays as it was.
  const std::string probe = NameBeside(path + "/vorn-capture-probe");
  int error = 0;
  std::FILE* made = platform::CreateNewFile(probe, error);
  if (made == nullptr) return false;
  std::fclose(made);
  std::error_code removed;
  std::filesystem::remove(platform::Utf8Path(probe), removed);
  return MakeDirectory(path + "/screens");
}

}  // namespace

// The lambdas below hold references to command and to the locals here, so they are good only until
// this function returns. Each returns an empty string when it takes its value and the message to
// show when it does not. What depends on two options together is checked after all are read, so
// their order on the command line does not matter.
CaptureCommand ParseCaptureCommand(int argc, char** argv) {
  CaptureCommand command;
  CaptureOptions& options = command.options;
  bool have_frames = false;
  // One action serves both --data-dir and --dir, as both fill command.dir.
  const OptionAction folder = SetFolder(command.dir);
  bool have_keys = false;
  // Both key options end here, so whichever comes second is refused. have_keys is set even by an
  // empty script, which is good and has no keys.
  auto take_keys = [&options, &have_keys](std::string_view text) {
    if (have_keys)
      return std::string("the keys are given already (--keys and --keys-file do not go together)");
    KeyScriptResult script = ParseKeyScript(text);
    if (!script.error.empty()) return script.error;
    options.keys = std::move(script.keys);
    have_keys = true;
    return std::string();
  };
  auto keys = [&take_keys](const char* value) { return take_keys(value); };
  // The script's text lies in bytes only for the length of this call. That is enough because each
  // ScriptKey keeps its own copy of its token.
  auto keys_file = [&take_keys](const char* value) {
    std::vector<std::uint8_t> bytes;
    const std::string path = value;
    const std::string why = path == "-" ? ReadStandardInput(kLongestKeyScript, bytes)
                                        : ReadOptionFile(path, 0, kLongestKeyScript, bytes);
    if (!why.empty()) return why;
    return take_keys(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  };
  auto max_seconds = [&options](const char* value) {
    const std::string_view text(value);
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars also reads "nan" and "inf". NaN fails every comparison, so it is caught by
    // !(seconds >= 0) where seconds < 0 would let it through; infinity is caught by the upper
    // limit.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(seconds >= 0) ||
        seconds > 1e7) {
      return "'" + Echo(text) + "' is not a number of seconds";
    }
    // The cast drops any part of a tick, so the limit is never later than the time asked for.
    options.max_time =
        static_cast<platform::Ticks>(seconds * static_cast<double>(platform::kTicksPerSecond));
    return std::string();
  };
  auto frames = [&options, &have_frames](const char* value) {
    std::string bad;
    // Only the item at fault is named: for "1,x,3" the message quotes 'x'.
    if (!ParseFrames(value, options.frames, bad)) {
      return "'" + Echo(bad) + "' is not a retrace number, a range a-b or a-, or all";
    }
    have_frames = true;
    return std::string();
  };
  auto memory = [&command](const char* value) {
    const std::string_view text(value);
    // command.memory is unsigned, so from_chars takes no minus sign and "-1" is refused. Text with
    // no number leaves the default in place.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), command.memory);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
      return "'" + Echo(text) + "' is not a number of bytes";
    }
    return std::string();
  };
  // What the video is made as, and each frame's size.
  bool have_video_settings = false;
  // The four video options note that they were given, whatever their value. Comparing the settings
  // with their defaults later would miss an option that names the default itself.
  auto video_size = [&command, &have_video_settings](const char* value) {
    have_video_settings = true;
    return ParseFourByThree(value, command.video.width, command.video.height, true);
  };
  auto fps = [&command, &have_video_settings](const char* value) {
    have_video_settings = true;
    return ParsePictureRate(value, command.video.rate);
  };
  auto codec = [&command, &have_video_settings](const char* value) {
    have_video_settings = true;
    command.video.codec = CodecNamed(value);
    return command.video.codec ? std::string()
                               : "'" + Echo(value) + "' is not h264, h265, vp9, av1 or ffv1";
  };
  // A switch has no value, so the argument is not used.
  auto lossless = [&command, &have_video_settings](const char*) {
    have_video_settings = true;
    command.video.lossless = true;
    return std::string();
  };
  bool have_frame_size = false;
  auto frame_size = [&options, &have_frame_size](const char* value) {
    have_frame_size = true;
    return ParseFourByThree(value, options.frame_width, options.frame_height, false);
  };
  // This table is both the parser's list and the help text. An entry holds the name, what its
  // value is called (nullptr for a switch), the help and the action. Defaults in the help are
  // plain text: the 600 seconds, for one, stand in CaptureOptions::max_time too, and the two must
  // be changed together.
  const hosts::CommandLine line{
      "vorn-capture",
      "Runs the loader headless: virtual time, scripted keys, captured screens and frames.",
      {
          {"data-dir", "DIR",
           "where the data files are (nothing else is searched);\n"
           "default: $VORN_DATA_DIR, else the program's own folders",
           folder},
          {"dir", "DIR", "the same as --data-dir: the program's current directory", folder},
          {"keys", "SCRIPT",
           "keys typed, blank-separated: 1 y Y Space Enter Esc Tab Backspace\n"
           "Up Down Left Right Home End PgUp PgDn Ins Del F1..F12 Alt+X Ctrl+X\n"
           "Ctrl+Break; @T presses the next key at time T, +T after the previous\n"
           "one (T: 12.5s, 300ms, 140f), @song-end once the song has played once",
           keys},
          {"keys-file", "FILE",
           "the key script in a file (-: standard input), for one longer than\n"
           "an argument takes; not with --keys",
           keys_file},
          {"max-seconds", "S", "end after S seconds of virtual time (exit code 124; default 600)",
           max_seconds},
          {"out", "DIR", "write summary.json and screens/ (and frames/) there",
           hosts::SetText(options.out_dir)},
          {"frames", "LIST", "retraces to save as PNG: 1,5,10-20, 100- (to the end), all", frames},
          {"frame-size", "WxH",
           "save every frame at this 4:3 size, the text screens and the picture\n"
           "alike, with sharp pixels (default: as displayed, 320x200 or 720x400)",
           frame_size},
          {"trace", "FILE", "JSON lines of what happened", hosts::SetText(command.trace_path)},
          {"wav", "FILE", "the sound as heard (16-bit stereo, 48000 Hz)",
           hosts::SetText(command.wav_path)},
          {"video", "FILE",
           "the show with its sound as a video, by ffmpeg: .mp4 (H.264 and AAC\n"
           "unless chosen), .mkv (H.264 and FLAC) or .webm (VP9 and Opus)",
           hosts::SetText(command.video_path)},
          {"video-size", "WxH", "the video's size, 4:3 (default 640x480; 1280x960, 1440x1080)",
           video_size},
          {"fps", "N",
           "the video's pictures a second, each the retrace nearest its time\n"
           "(default 70.086, the display's own: a picture a retrace; 60, 50)",
           fps},
          {"video-codec", "NAME", "h264, h265, vp9, av1 or ffv1 (as the container holds them)",
           codec},
          {"lossless", nullptr, "the video codec's lossless mode (ffv1 is always lossless)",
           lossless},
          {"artwork", "FILE", "run with this 65024-byte artwork block instead of the built-in one",
           hosts::SetText(command.artwork_path)},
          {"verbose", nullptr, "say which music driver plays (on standard error)",
           hosts::SetSwitch(command.verbose)},
          {"memory", "BYTES", "the conventional memory free for the program (default 593920)",
           memory},
      },
      "A run whose program waits for a key when the script has none left ends with exit code\n"
      "125; a refused command line with 64, before the program starts.\n",
      true,
  };
  // The actions run inside this call and fill command. A result of 0 or more ends the run here,
  // before the checks below and before any folder is made.
  command.exit_code = hosts::ReadCommandLine(line, argc, argv);
  if (command.exit_code >= 0) return command;
  auto refuse = [&command](const std::string& message) {
    command.exit_code = Refuse(message);
    return command;
  };
  // Frames are saved in the frames folder under --out, so without --out there is no place for
  // them.
  if (have_frames && options.out_dir.empty()) return refuse("--frames needs --out");
  if (have_frame_size && !have_frames) return refuse("--frame-size needs --frames");
  if (have_video_settings && command.video_path.empty()) {
    return refuse("--video-size, --fps, --video-codec and --lossless need --video");
  }
  // This waits until every option is read, since --video-codec may come after --video on the
  // command line and the container is chosen with the codec in view.
  if (!command.video_path.empty()) {
    if (const std::string why =
            ChooseContainer(command.video_path, command.video, command.container);
        !why.empty()) {
      return refuse("--video: " + why);
    }
  }
  // The folders come last, so a command line refused by a check above leaves none behind: "--out x
  // --frame-size 640x480" without --frames never makes x.
  if (!options.out_dir.empty()) {
    if (!WritableDirectory(options.out_dir)) {
      return refuse("--out: cannot write to '" + EchoPath(options.out_dir) + "'");
    }
    // WritableDirectory has made the folder above this one, which MakeDirectory needs. The frames
    // folder is made only when frames are asked for.
    if (have_frames && !MakeDirectory(options.out_dir + "/frames")) {
      return refuse("--out: cannot write to '" + EchoPath(options.out_dir + "/frames") + "'");
    }
  }
  // exit_code is still negative here, which tells HostMain to go on with the run.
  return command;
}

}  // namespace hosts::headless
