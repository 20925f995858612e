// SPDX-License-Identifier: GPL-2.0-or-later
// The web host's start (web_host.h): the machine at power-on with the data files built into the
// page, and the run.
#include "hosts/web/web_host.h"

#include <cstdint>

#include "platform/runtime.h"
#include "platform/vga.h"

extern "C" {
// In web_host.js.
void PageStarted(const std::uint8_t* framebuffer);
}

namespace hosts::web {

int HostMain(int, char**, void (*program)()) {
  // The page's files are those built into it, in its root folder.
  platform::PowerOn({"/"});
  PageStarted(platform::Framebuffer());
  return platform::RunProgram(program);
}

}  // namespace hosts::web
