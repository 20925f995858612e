// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-term's start: its command line, the sound, the data folders and the machine at power-on.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "hosts/common/command_line.h"
#include "hosts/common/data_folders.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "hosts/term/term_host.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace hosts::term {
namespace {

constexpr const char* kMore =
    "Keys: the digits in the setup menus, any key ends the show, Ctrl+C stops the program at\n"
    "once (exit code 255).\n"
    "\n"
    "Colours are 24-bit where COLORTERM says truecolor or 24bit, or terminfo has RGB or Tc;\n"
    "otherwise the nearest of 256 or 16. The data files (VORN2_1.dat, VORN2_2.dat) are looked\n"
    "for in --data-dir, else in $VORN_DATA_DIR, then in the current folder, beside the program\n"
    "and in the installed data folder.\n";

struct Choices {
  TermOptions term;
  sdl_audio::SoundChoices sound;
  bool list_audio_devices = false;
  std::string data_dir;
  std::string trace_path;
};

int ReadOptions(int argc, char** argv, Choices& choices) {
  const OptionAction data_dir = [&choices](const char* value) {
    struct stat st {};
    if (::stat(value, &st) != 0 || !S_ISDIR(st.st_mode)) {
      return "'" + std::string(value) + "' is not a folder";
    }
    choices.data_dir = value;
    return std::string();
  };
  const CommandLine line{
      "vorn-term",
      "Runs the loader in this terminal: the setup menus and the end screen in its cells, the\n"
      "picture in character symbols through chafa (or as sixel graphics).",
      {
          {"sixel", nullptr,
           "draw the picture as sixel graphics, in a terminal not known to show them",
           SetSwitch(choices.term.sixel)},
          {"mute", nullptr, "start muted", SetSwitch(choices.sound.muted)},
          {"volume", "0..100", "the sound's volume in percent (default 100)",
           SetWholeNumber(choices.sound.volume, 0, 100)},
          {"audio-device", "NAME", "play on this sound device (see --list-audio-devices)",
           SetText(choices.sound.device)},
          {"list-audio-devices", nullptr, "name the sound devices there are, and end",
           SetSwitch(choices.list_audio_devices)},
          {"data-dir", "DIR", "look for the data files here first (also $VORN_DATA_DIR)", data_dir},
          {"trace", "FILE", "JSON lines of what the program did, as vorn-capture writes",
           SetText(choices.trace_path)},
          {"stats", "FILE", "what the run cost (frames, bytes written, processor time), as JSON",
           SetText(choices.term.stats_path)},
      },
      kMore,
  };
  return ReadCommandLine(line, argc, argv);
}

}  // namespace

int TermMain(int argc, char** argv, void (*program)()) {
  Choices choices;
  if (const int code = ReadOptions(argc, argv, choices); code >= 0) return code;
  sdl_audio::KeepLibrariesQuiet();
  if (choices.list_audio_devices) return sdl_audio::ListAudioDevices();
  sdl_audio::ChooseSound(choices.sound);
  if (!choices.trace_path.empty() && !platform::OpenTrace(choices.trace_path)) {
    return Refuse("--trace: cannot write '" + choices.trace_path + "'");
  }
  platform::SetDataDirectories(DataFolders(choices.data_dir, InstalledIn::kGames));
  platform::ResetVga();
  platform::ResetKeyboard();
  const int code = RunInTerminal(choices.term, program);
  if (!platform::CloseTrace()) {
    std::fprintf(stderr, "%s: --trace: cannot write all of '%s'\n", ProgramName(),
                 choices.trace_path.c_str());
  }
  return code;
}

}  // namespace hosts::term
