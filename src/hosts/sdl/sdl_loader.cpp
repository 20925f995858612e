// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader's start: the window, the data folders and the machine at power-on.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hosts/sdl/sdl_host.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/vga.h"

#ifndef VORN_INSTALL_DATADIR
#define VORN_INSTALL_DATADIR "/usr/local/share/vorn"
#endif

namespace hosts::sdl {
namespace {

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  return buf.data();
}

}  // namespace

std::vector<std::string> LoaderDataDirectories() {
  std::vector<std::string> folders;
  for (const std::string& folder :
       {CurrentDirectory(), platform::ExecutableDirectory(), std::string(VORN_INSTALL_DATADIR)}) {
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  return folders;
}

int LoaderMain(void (*program)()) {
  if (!OpenWindow()) return 1;
  CatchSignals();
  platform::SetDataDirectories(LoaderDataDirectories());
  platform::ResetVga();
  platform::ResetKeyboard();
  return platform::RunProgram(program);
}

}  // namespace hosts::sdl
