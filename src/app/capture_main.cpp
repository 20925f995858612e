// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-capture: the loader on the headless host, for tests, scripting and capture.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/headless/capture.h"
#include "picture/artwork.h"
#include "show/run_loader.h"

int main(int argc, char** argv) {
  hosts::headless::CaptureCommand command = hosts::headless::ParseCaptureCommand(argc, argv);
  if (command.exit_code >= 0) return command.exit_code;
  // Another artwork block, for tests: it takes the built-in one's place before the program runs.
  static std::vector<std::uint8_t> artwork;
  if (const std::string& path = command.artwork_path; !path.empty()) {
    std::ifstream in(path, std::ios::binary);
    artwork.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      return hosts::headless::RefuseCapture("--artwork: cannot read '" + path + "'");
    }
    if (artwork.size() != picture::kArtworkBlockSize) {
      return hosts::headless::RefuseCapture("--artwork: '" + path + "' holds " +
                                            std::to_string(artwork.size()) + " bytes, not " +
                                            std::to_string(picture::kArtworkBlockSize));
    }
    picture::UseArtwork(artwork.data());
  }
  return hosts::headless::RunCapture(std::move(command), show::RunLoader);
}
