// SPDX-License-Identifier: GPL-2.0-or-later
// The web host's start (web_host.h): the page's options from its address, the machine at
// power-on with the data files built into the page, and the run.
#include "hosts/web/web_host.h"

#include <cstdint>
#include <string>

#include "hosts/common/command_line.h"
#include "hosts/common/setup_answers.h"
#include "platform/runtime.h"
#include "platform/vga.h"

extern "C" {
// In web_host.js.
void PageStarted(const std::uint8_t* framebuffer);
void PageEnded(int code);
}

namespace hosts::web {

int HostMain(int argc, char** argv, void (*program)()) {
  // The page's address gives its options (page.js: #answers=1114 is --answers 1114); one that
  // is refused is said on the page, and nothing runs.
  std::string answers;
  const CommandLine line{
      "vorn",
      "The loader in a web page; #answers=LIST in its address answers the setup menus.",
      {{"answers", "LIST", kAnswersForm, SetAnswers(answers)}},
  };
  if (const int code = ReadCommandLine(line, argc, argv); code >= 0) {
    PageEnded(code);
    return code;
  }
  // The page's files are those built into it, in its root folder.
  platform::PowerOn({"/"});
  TypeAnswers(answers);
  PageStarted(platform::Framebuffer());
  return platform::RunProgram(program);
}

}  // namespace hosts::web
