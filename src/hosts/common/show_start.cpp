// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/show_start.h"

#include <cstdio>
#include <string>

#include "hosts/common/command_line.h"
#include "hosts/common/data_folders.h"
#include "hosts/common/echo.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace hosts {

int RunShow(const ShowChoices& choices, const ArtworkSlot& artwork,
            const std::function<int()>& run) {
  if (!choices.artwork_path.empty()) {
    if (const std::string why = UseArtworkFile(choices.artwork_path, artwork); !why.empty()) {
      return Refuse("--artwork: " + why);
    }
  }
  const std::string& trace = choices.trace_path;
  if (!trace.empty() && !platform::OpenTrace(trace)) {
    return Refuse("--trace: cannot write '" + EchoPath(trace) + "'");
  }
  platform::PowerOn(DataFolders(choices.data_dir, InstalledIn::kGames));
  const int code = run();
  if (!platform::CloseTrace()) {
    std::fprintf(stderr, "%s: --trace: cannot write all of '%s'\n", ProgramName(),
                 EchoPath(trace).c_str());
  }
  return code;
}

}  // namespace hosts
