// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/show_options.h"

#include <filesystem>
#include <system_error>

#include "hosts/common/echo.h"
#include "hosts/common/setup_answers.h"
#include "platform/system_files.h"

namespace hosts {

// The actions of --answers and --data-dir hold references into choices and write there when an
// option is taken, after this returns: choices must outlive the rows and every copy of them, and
// stay where it is.
void AddShowOptions(std::vector<Option>& rows, ShowChoices& choices, const char* mute_help,
                    const char* verbose_help) {
  // Rows already there keep their place ahead of these. A null value name marks a switch, which
  // takes no value.
  rows.insert(
      rows.end(),
      {
          {"answers", "LIST",
           "answer the setup menus with these keys: the card (1-3), for cards 1\n"
           "and 2 the IRQ (1-2) and the port (1-2), the processor (1-4): 1,1,1,4",
           SetAnswers(choices.answers)},
          {"mute", nullptr, mute_help, SetSwitch(choices.sound.muted)},
          {"volume", "0..100", "the sound's volume in percent (default 100)",
           SetWholeNumber(choices.sound.volume, 0, 100)},
          {"audio-device", "NAME", "play on this sound device (see --list-audio-devices)",
           SetText(choices.sound.device)},
          {"list-audio-devices", nullptr, "name the sound devices there are, and end",
           SetSwitch(choices.list_audio_devices)},
          {"data-dir", "DIR", "look for the data files here first (also $VORN_DATA_DIR)",
           SetFolder(choices.data_dir)},
          {"trace", "FILE", "JSON lines of what the program did, as vorn-capture writes",
           SetText(choices.trace_path)},
          {"artwork", "FILE", "show this 65024-byte artwork block instead of the built-in one",
           SetText(choices.artwork_path)},
          {"verbose", nullptr, verbose_help, SetSwitch(choices.verbose)},
      });
}

OptionAction SetFolder(std::string& folder) {
  return [&folder](const char* value) {
    std::error_code error;
    // With an error code, a path that is missing or cannot be looked at gives false here instead
    // of an exception, and is refused like a plain file.
    if (!std::filesystem::is_directory(platform::Utf8Path(value), error)) {
      return "'" + EchoPath(value) + "' is not a folder";
    }
    // Reached only by a folder that was found, so a refused value leaves the earlier choice
    // standing; a later good one replaces it.
    folder = value;
    return std::string();
  };
}

}  // namespace hosts
