// SPDX-License-Identifier: GPL-2.0-or-later
// The options the show's programs share, each written once: the sound, the data folder, the
// trace, another artwork and --verbose of vorn-loader and vorn-term. (vorn-capture takes a data
// folder and a trace too, with lines of its own in its usage.)
#pragma once

#include <string>
#include <vector>

#include "hosts/common/command_line.h"

namespace hosts {

// What the user chose of the sound.
struct SoundChoices {
  std::string device;  // the sound device's name; empty: the system's default device
  int volume = 100;    // in percent of the sound's full loudness
  bool muted = false;
};

// What vorn-loader and vorn-term take alike.
struct ShowChoices {
  std::string answers;  // --answers: the setup menus' answers typed for the user (their keys)
  SoundChoices sound;
  bool list_audio_devices = false;
  std::string data_dir;      // --data-dir, else VORN_DATA_DIR: looked in first
  std::string trace_path;    // empty: no trace
  std::string artwork_path;  // --artwork: another artwork block; empty: the built-in one
  bool verbose = false;      // --verbose: the lines of the layers below on standard error
};

// Adds their rows to a command line's, in the usage's order: --answers, --mute (whose line is
// `mute_help`), --volume, --audio-device, --list-audio-devices, --data-dir, --trace, --artwork
// and --verbose (whose line is `verbose_help`).
void AddShowOptions(std::vector<Option>& rows, ShowChoices& choices, const char* mute_help,
                    const char* verbose_help);

// An option whose value must name a folder: any other value is refused, its path echoed as
// messages echo paths ("'/nope' is not a folder").
OptionAction SetFolder(std::string& folder);

}  // namespace hosts
