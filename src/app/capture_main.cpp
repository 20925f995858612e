// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-capture: the loader on the headless host, for tests, scripting and capture.
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/option_file.h"
#include "hosts/headless/capture.h"
#include "picture/artwork.h"
#include "show/run_loader.h"

int main(int argc, char** argv) {
  hosts::headless::CaptureCommand command = hosts::headless::ParseCaptureCommand(argc, argv);
  if (command.exit_code >= 0) return command.exit_code;
  // Another artwork block, for tests: it takes the built-in one's place before the program runs.
  static std::vector<std::uint8_t> artwork;
  // It is read only when it is a plain file of exactly the block's size.
  if (const std::string& path = command.artwork_path; !path.empty()) {
    const std::string why = hosts::ReadOptionFile(path, picture::kArtworkBlockSize,
                                                  picture::kArtworkBlockSize, artwork);
    if (!why.empty()) return hosts::headless::RefuseCapture("--artwork: " + why);
    picture::UseArtwork(artwork.data());
  }
  return hosts::headless::RunCapture(std::move(command), show::RunLoader);
}
