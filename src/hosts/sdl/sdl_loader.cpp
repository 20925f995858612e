// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader's start: the window, the data folders and the machine at power-on.
#include "hosts/common/data_folders.h"
#include "hosts/sdl/sdl_host.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/vga.h"

namespace hosts::sdl {

int LoaderMain(void (*program)()) {
  if (!OpenWindow()) return 1;
  CatchSignals();
  platform::SetDataDirectories(DataFolders("", InstalledIn::kGames));
  platform::ResetVga();
  platform::ResetKeyboard();
  return platform::RunProgram(program);
}

}  // namespace hosts::sdl
